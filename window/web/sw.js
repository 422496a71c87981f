// The installed game's offline copy: the page, its manifest and icons are cached when this
// worker is installed (on the first visit), and served from that cache from then on, with or
// without a network. A new build names a new cache, which replaces the old one.
const CACHE = 'lumen-memory-game-@VERSION@';
// The folder's address itself is cached too, for a browser that answers from the cache alone.
const FILES = [
  './',
  @FILES@
];

self.addEventListener('install', (event) => {
  // Where the browser takes static routes, it answers the page's own requests from the cache
  // without starting this worker's script: a load is then as quick as from the network.
  const routes = event.addRoutes ?
    event.addRoutes({condition: {requestMethod: 'GET'}, source: {cacheName: CACHE}}) :
    Promise.resolve();
  event.waitUntil(Promise.all([caches.open(CACHE).then((files) => files.addAll(FILES)), routes])
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('lumen-memory-game-') &&
                                                         name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The cache, opened once for the worker's life rather than at every request.
let opened = null;
const cache = () => opened || (opened = caches.open(CACHE));

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(cache().then(async (files) => {
    const hit = await files.match(event.request, {ignoreSearch: true}) ||
        (event.request.mode === 'navigate' ? await files.match('./index.html') : undefined);
    return hit || fetch(event.request);
  }));
});
