// The installed game's offline copy: the page, its manifest and icons are cached when this
// worker is installed (on the first visit), and served from that cache from then on, with or
// without a network. A new build names a new cache, which replaces the old one.
const CACHE = 'lumen-memory-game-@VERSION@';
const FILES = [
  @FILES@
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('lumen-memory-game-') &&
                                                         name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    const hit = await cache.match(event.request, {ignoreSearch: true}) ||
        (event.request.mode === 'navigate' ? await cache.match('./index.html') : undefined);
    return hit || fetch(event.request);
  }));
});
