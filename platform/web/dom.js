// The page side of the runtime services: the window's elements, the events that the page
// raises into the program, the timers, and the message box.
//
// The page numbers the window's events and elements as the program does: the build writes the
// program's numbers from its C++ into LumenNumbers, ahead of this script
// (platform/web/page_numbers.cpp), and LumenDom takes them over (at its end). The events are
// named in capitals (TWIN20, CARD, TIMER, PAUSE_END, ...); the elements are CLIENT_AREA,
// PICTURE_BOX, COMPLETE_LABEL, SECONDS_LABEL, and CARDS + i for card i (CARDS itself is the
// card template).
var LumenDom = Object.assign({
  FACE_DOWN_NAME: 'Face-down card',

  elements: new Map(), // each element of the window by its number
  frame: null,         // the whole window, removed when it is unloaded
  endedNote: null,     // shown once the window is unloaded
  ended: false,
  timer: null,
  boxTexts: [],        // the message box's text, and any that wait to be shown after it

  register(code, element) { this.elements.set(code, element); },
  // A colour as the page draws it: a system colour by the design's value.
  systemColours: {},
  css(colour) { return this.systemColours[colour] || colour; },

  // --- events: each goes to the program as it comes, whose event wiring runs it in its turn --
  // `detail`: the card's index for a click, the timer's start for a tick.
  raise(kind, detail) {
    if (!this.ended) _lumen_raise(kind, detail || 0);
  },

  // --- cards -----------------------------------------------------------------------------
  createCard(index) {
    const template = this.elements.get(this.CARDS);
    if (!template || this.elements.has(this.CARDS + index)) return 0;
    const card = template.cloneNode(false);
    card.id = 'cmdnumber(' + index + ')';
    card.dataset.index = String(index);
    card.hidden = true;
    card.textContent = '';
    card.removeAttribute('tabindex');
    card.setAttribute('aria-label', this.FACE_DOWN_NAME);
    card.addEventListener('click', () => this.raise(this.CARD, index));
    card.addEventListener('keydown', (e) => this.arrow(card, e));
    this.elements.set(this.CARDS + index, card);
    template.parentNode.appendChild(card);
    return 1;
  },
  destroyCard(index) {
    const card = this.elements.get(this.CARDS + index);
    if (!card || index === 0) return 0;
    this.elements.delete(this.CARDS + index);
    card.remove();
    return 1;
  },
  // Keeps the cards in their reading order (the program's, given with their places), so that
  // Tab follows the board. A deal makes the cards in that order, so a card is usually in order
  // already.
  placeInReadingOrder(card) {
    const before = (a, b) => Number(a.dataset.order) < Number(b.dataset.order);
    const placed = (other) => other && other.dataset.order !== undefined && other.dataset.index !== '0';
    const previous = card.previousElementSibling, next = card.nextElementSibling;
    if ((!placed(previous) || !before(card, previous)) && (!placed(next) || !before(next, card))) {
      return;
    }
    const parent = card.parentNode;
    for (const other of parent.children) {
      if (other !== card && placed(other) && before(card, other)) {
        parent.insertBefore(card, other);
        return;
      }
    }
    parent.appendChild(card);
  },

  // --- properties ----------------------------------------------------------------------------
  setVisible(code, shown) {
    const element = this.elements.get(code);
    if (!element) return 0;
    element.hidden = !shown;
    return 1;
  },
  visible(code) {
    const element = this.elements.get(code);
    return element ? (element.hidden ? 0 : 1) : -1;
  },
  setCaption(code, text) {
    const element = this.elements.get(code);
    if (!element) return 0;
    if (code === this.CLIENT_AREA) {
      document.querySelector('title').textContent = text;
    } else if (element.textContent !== text) {
      element.textContent = text;
    }
    if (code >= this.CARDS) element.setAttribute('aria-label', text === '' ? this.FACE_DOWN_NAME : text);
    return 1;
  },
  caption(code) {
    const element = this.elements.get(code);
    if (!element) return null;
    return code === this.CLIENT_AREA ? document.querySelector('title').textContent : element.textContent;
  },
  // A card's surface (SURFACES, by platform::Surface) names its state for the high-contrast
  // schemes, which draw it in the system's colours rather than in its own.
  setColour(code, css, surface) {
    const element = this.elements.get(code);
    if (!element) return 0;
    element.style.backgroundColor = this.css(css);
    if (code >= this.CARDS) element.dataset.surface = this.SURFACES[surface];
    return 1;
  },
  setBox(code, edge, pixels) {
    const element = this.elements.get(code);
    if (!element) return 0;
    const property = this.BOX_EDGES[edge];
    element.style[property] = pixels + 'px';
    return 1;
  },

  // --- what a screen reader is told -----------------------------------------------------------
  // A live region that nobody sees; each text is a new line of it, so that the same text said
  // twice is heard twice.
  liveRegion: null,
  announce(text) {
    if (!text) return;
    if (!this.liveRegion) {
      const region = document.createElement('div');
      region.id = 'announcer';
      region.setAttribute('aria-live', 'assertive');
      region.setAttribute('aria-atomic', 'false');
      const hide = region.style;
      hide.position = 'absolute';
      hide.width = '1px';
      hide.height = '1px';
      hide.overflow = 'hidden';
      hide.clipPath = 'inset(50%)';
      hide.whiteSpace = 'nowrap';
      document.querySelector('main').appendChild(region);
      this.liveRegion = region;
    }
    while (this.liveRegion.childElementCount >= 3) this.liveRegion.firstElementChild.remove();
    // A screen reader may drop a text that repeats the one before it (Orca 43 does), as when
    // both cards of a pair are turned: the repeat carries a zero-width space, which no voice
    // says.
    const said = text === this.lastAnnounced ? text + '\u200b' : text;
    this.lastAnnounced = said;
    const line = document.createElement('div');
    line.textContent = said;
    this.liveRegion.appendChild(line);
  },
  lastAnnounced: '',
  focus(code) {
    const element = this.elements.get(code);
    if (!element || element.hidden) return;
    if (code === this.COMPLETE_LABEL) element.tabIndex = -1; // the message takes the focus from the program only
    element.focus();
  },
  setPlace(code, order, text) {
    const card = this.elements.get(code);
    if (!card) return;
    if (text) card.setAttribute('aria-description', text); else card.removeAttribute('aria-description');
    card.dataset.order = String(order);
    this.placeInReadingOrder(card);
  },
  // Arrow keys move the focus to the nearest card that shows, a row or a column away, as the
  // program's map of the board gives it.
  arrow(card, e) {
    const steps = {ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1]};
    const step = steps[e.key];
    if (!step || e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
    e.preventDefault();
    const next = _lumen_neighbour(Number(card.dataset.index), step[0], step[1]);
    const target = next !== 0 ? this.elements.get(this.CARDS + next) : null;
    if (target && !target.hidden) target.focus();
  },
  // Tab and Shift+Tab go round the window, as in a desktop window, and never leave the page.
  keepTabWithin(e) {
    if (e.key !== 'Tab' || e.altKey || e.ctrlKey || e.metaKey || !this.frame || this.frame.hidden) return;
    if (document.getElementById('messagebox').open) return;
    const stops = Array.from(this.frame.querySelectorAll('button, [tabindex]')).filter(
        (element) => element.tabIndex >= 0 && element.getClientRects().length > 0);
    if (stops.length === 0) return;
    const at = stops.indexOf(document.activeElement);
    if (e.shiftKey && at <= 0) {
      e.preventDefault();
      stops[stops.length - 1].focus();
    } else if (!e.shiftKey && (at < 0 || at === stops.length - 1)) {
      e.preventDefault();
      stops[0].focus();
    }
  },

  // --- the timers, the message box and unloading ----------------------------------------------
  // `start` names the enable of the program's timer that this tick belongs to.
  startTimer(delay, start) {
    this.stopTimer();
    this.timer = setTimeout(() => {
      this.timer = null;
      this.raise(this.TIMER, start);
    }, delay);
  },
  stopTimer() {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  },
  // The judgement pause counts from the frame that shows the second pick's number: its timer
  // starts in that frame's animation callback, just before the paint (a page that is not
  // shown paints nothing and starts it at once). Its end is an event of the program's, which
  // once the window has been unloaded goes nowhere.
  startPause(milliseconds) {
    const start = () => setTimeout(() => this.raise(this.PAUSE_END), milliseconds);
    if (document.hidden) start(); else requestAnimationFrame(start);
  },
  // The modal box shows the text and the program goes on; the rest of the page takes no input
  // while it is open, and the program's events wait until it is closed. A text that comes
  // while it is open is shown next.
  messageBox(text) {
    this.boxTexts.push(text);
    if (this.boxTexts.length === 1) this.showBox();
  },
  showBox() {
    const box = document.getElementById('messagebox');
    box.querySelector('.text').textContent = this.boxTexts[0];
    box.addEventListener('close', () => {
      this.boxTexts.shift();
      if (this.boxTexts.length > 0) {
        this.showBox();
        return;
      }
      if (this.ended) this.removeWindow(); else _lumen_box_closed();
    }, {once: true});
    box.showModal();
    box.querySelector('button').focus();
  },
  unload() {
    this.ended = true;
    this.stopTimer();
    this.elements.clear();
    // Under an open message box the window goes once the box is closed.
    if (this.boxTexts.length === 0) this.removeWindow();
  },
  removeWindow() {
    if (this.frame) this.frame.remove();
    if (this.endedNote) {
      this.endedNote.hidden = false;
      this.endedNote.focus();
    }
  },
}, LumenNumbers);
