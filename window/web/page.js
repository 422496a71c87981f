// The window on the page: its controls from the design, and the menu bar, by mouse and by key.

// The program's WebAssembly: in the page that is one file, its bytes, which the page's loader has
// unpacked (Module.wasmBinary); beside the installed copy's page, a file of its own, which is
// compiled as it streams in. (The build's loader would fetch an embedded one as a data: address,
// which the page's policy refuses.)
Module['instantiateWasm'] = function (imports, receive) {
  const compiled = Module['wasmBinary'] ? WebAssembly.instantiate(Module['wasmBinary'], imports)
    : WebAssembly.instantiateStreaming(fetch(wasmBinaryFile, {credentials: 'same-origin'}), imports);
  compiled.then((result) => receive(result.instance, result.module), (failure) => {
    abort('the WebAssembly did not compile: ' + failure);
  });
  return {};
};

var LumenPage = {
  // Adds a control to the element numbered `parent` (the client area or the picture box) and
  // registers it with the runtime services under `code`.
  control(code, parent, kind, id, box, font, align, colour, background, text, shown) {
    const container = LumenDom.elements.get(parent);
    const element = document.createElement(kind === 'card' ? 'button' : 'div');
    element.id = id;
    if (kind === 'card') {
      element.type = 'button';
      element.className = 'card';
      element.dataset.index = '0';
      element.tabIndex = -1;
    } else if (kind === 'label') {
      element.className = 'label';
      element.style.textAlign = align;
    } else if (kind === 'picture') {
      // An application to a screen reader: its keys (arrows, Enter) go to the board, not to
      // the reader's own reading of the page.
      element.setAttribute('role', 'application');
      element.setAttribute('aria-label', 'Board');
    }
    element.style.left = box[0] + 'px';
    element.style.top = box[1] + 'px';
    element.style.width = box[2] + 'px';
    element.style.height = box[3] + 'px';
    if (font) element.style.font = font;
    if (colour) element.style.color = LumenDom.css(colour);
    element.style.backgroundColor = LumenDom.css(background);
    element.textContent = text;
    element.hidden = !shown;
    container.appendChild(element);
    LumenDom.register(code, element);
  },

  // The design's values of the system colours, which stand for the CSS keywords of the same
  // names, and of the 3-D edges, which the style sheet draws line by line.
  palette(buttonText, inactiveTitleText, darkShadow, shadow, light, highlight, moreContrastEdge) {
    LumenDom.systemColours = {ButtonText: buttonText, InactiveCaptionText: inactiveTitleText};
    const root = document.getElementById('window').style;
    root.setProperty('--edge-dark-shadow', darkShadow);
    root.setProperty('--edge-shadow', shadow);
    root.setProperty('--edge-light', light);
    root.setProperty('--edge-highlight', highlight);
    root.setProperty('--more-contrast-edge', moreContrastEdge);
  },

  // The design's own high-contrast colours, where the browser's forced ones are no such set.
  ownPalette(colours) {
    const root = document.documentElement.style;
    ['window', 'window-text', 'button', 'button-text', 'highlight', 'highlight-text'].forEach(
      (name, i) => root.setProperty('--own-' + name, colours[i]));
  },

  // The colour scheme that the program chooses (platform/contrast.h) from the browser's forced
  // colours, the system colours it forces, and its wish for more contrast, named on the root
  // element for the style sheet (by LumenDom.SCHEMES); chosen again whenever the forced colours
  // or the wish change.
  SYSTEM_COLOURS: ['Canvas', 'CanvasText', 'ButtonFace', 'ButtonText', 'Highlight', 'HighlightText'],
  followContrast() {
    const forced = window.matchMedia('(forced-colors: active)');
    const more = window.matchMedia('(prefers-contrast: more)');
    const probe = document.createElement('span');
    probe.hidden = true;
    probe.style.forcedColorAdjust = 'none';
    document.body.appendChild(probe);
    // A system colour as the browser draws it, as 0xRRGGBB.
    const read = (keyword) => {
      probe.style.color = keyword;
      const [r, g, b] = getComputedStyle(probe).color.match(/\d+/g).map(Number);
      return (r << 16) | (g << 8) | b;
    };
    const choose = () => {
      const palette = this.SYSTEM_COLOURS.map(read);
      const scheme = Module['_lumen_colour_scheme'](forced.matches ? 1 : 0, more.matches ? 1 : 0,
                                                    ...palette);
      document.documentElement.dataset.scheme = LumenDom.SCHEMES[scheme];
    };
    choose();
    forced.addEventListener('change', choose);
    more.addEventListener('change', choose);
  },

  window(title, appName, width, height, background) {
    document.querySelector('title').textContent = title;
    document.getElementById('messagebox-caption').textContent = appName;
    const client = document.getElementById('frmmain');
    client.style.width = width + 'px';
    client.style.height = height + 'px';
    client.style.backgroundColor = LumenDom.css(background);
    LumenDom.register(LumenDom.CLIENT_AREA, client);
    LumenDom.frame = document.getElementById('window');
    LumenDom.endedNote = document.getElementById('ended');
  },

  show() {
    document.addEventListener('keydown', (e) => LumenDom.keepTabWithin(e));
    LumenDom.frame.hidden = false;
    this.guardInput();
    this.fit();
    window.addEventListener('resize', () => this.fit());
    document.getElementById('game1').focus();
  },

  // --- the window on any screen ----------------------------------------------------------------
  // At its designed size where the viewport holds it; on a smaller viewport (a phone, a narrow
  // window, a large zoom) scaled down as a whole to fit. Always centred, and never beyond the
  // left or top edge. A change of zoom resizes the viewport, which fits it again. (The style
  // sheet places the window alike until the program has started.)
  fit() {
    const frame = LumenDom.frame;
    if (!frame || !frame.isConnected) return;
    const root = document.documentElement;
    const width = frame.offsetWidth, height = frame.offsetHeight;
    const scale = Math.min(1, root.clientWidth / width, root.clientHeight / height);
    frame.style.transform = scale < 1 ? 'scale(' + scale + ')' : '';
    // On whole pixels, so that no engine blurs or shifts an edge by half a pixel.
    frame.style.left = Math.max(0, Math.round((root.clientWidth - width * scale) / 2)) + 'px';
    frame.style.top = Math.max(0, Math.round((root.clientHeight - height * scale) / 2)) + 'px';
  },

  // --- input that the window takes as a desktop window does ------------------------------------
  guardInput() {
    const root = document.documentElement;
    const used = () => root.classList.add('used');
    document.addEventListener('keydown', used, {capture: true, once: true});
    document.addEventListener('pointerdown', used, {capture: true, once: true});
    // A held Enter or Space is one press: the key's auto-repeat presses nothing again.
    document.addEventListener('keydown', (e) => {
      if (e.repeat && (e.key === 'Enter' || e.key === ' ')) {
        e.preventDefault();
        e.stopImmediatePropagation();
      }
    }, true);
    // A long press on a touch screen opens no menu over the window.
    LumenDom.frame.addEventListener('contextmenu', (e) => e.preventDefault());
  },

  // --- the menu bar ----------------------------------------------------------------------
  menu(game, newGame, twin20, twin36, exit) {
    const item = (id, text) => {
      const element = document.getElementById(id);
      element.textContent = text;
      return element;
    };
    const game1 = item('game1', game);
    const newgame1 = item('newgame1', newGame);
    // Exit is the page's close request too (the page has no close box): it goes ahead of the
    // input that waits, as a desktop window's close does.
    const commands = [[item('twin20', twin20), LumenDom.TWIN20], [item('twin36', twin36), LumenDom.TWIN36],
                      [item('exit1', exit), LumenDom.CLOSE]];
    const gameMenu = document.getElementById('game1-menu');
    const newGameMenu = document.getElementById('newgame1-menu');

    const open = (heading, menu, focusFirst) => {
      menu.hidden = false;
      heading.setAttribute('aria-expanded', 'true');
      if (focusFirst) this.items(menu)[0].focus();
    };
    const close = (heading, menu) => {
      menu.hidden = true;
      heading.setAttribute('aria-expanded', 'false');
    };
    const closeAll = () => {
      close(newgame1, newGameMenu);
      close(game1, gameMenu);
    };
    this.closeMenus = closeAll;

    game1.addEventListener('click', () => {
      if (gameMenu.hidden) open(game1, gameMenu, false); else closeAll();
    });
    newgame1.addEventListener('click', () => open(newgame1, newGameMenu, false));
    newgame1.addEventListener('pointerenter', () => open(newgame1, newGameMenu, false));
    document.getElementById('exit1').addEventListener('pointerenter', () => close(newgame1, newGameMenu));
    // (The build's script optimiser does not take destructuring in a loop head.)
    commands.forEach((command) => {
      command[0].addEventListener('click', () => {
        closeAll();
        game1.focus();
        LumenDom.raise(command[1]);
      });
    });
    document.addEventListener('pointerdown', (e) => {
      if (!document.getElementById('menubar').contains(e.target)) closeAll();
    });

    game1.addEventListener('keydown', (e) => {
      if (e.key === 'ArrowDown' || e.key === 'Enter' || e.key === ' ') {
        e.preventDefault();
        open(game1, gameMenu, true);
      } else if (e.key === 'Escape') {
        closeAll();
      }
    });
    const moveWithin = (menu, e) => {
      const items = this.items(menu);
      const at = items.indexOf(document.activeElement);
      const step = e.key === 'ArrowDown' ? 1 : -1;
      items[(at + step + items.length) % items.length].focus();
    };
    gameMenu.addEventListener('keydown', (e) => {
      const inSubmenu = newGameMenu.contains(e.target);
      const menu = inSubmenu ? newGameMenu : gameMenu;
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        moveWithin(menu, e);
      } else if (!inSubmenu && e.target === newgame1 &&
                 (e.key === 'ArrowRight' || e.key === 'Enter' || e.key === ' ')) {
        open(newgame1, newGameMenu, true);
      } else if (inSubmenu && (e.key === 'ArrowLeft' || e.key === 'Escape')) {
        close(newgame1, newGameMenu);
        newgame1.focus();
      } else if (e.key === 'Escape') {
        closeAll();
        game1.focus();
      } else if (e.key === 'Tab') {
        closeAll();
        return;
      } else {
        return;
      }
      e.preventDefault();
      e.stopPropagation();
    });
  },

  // The items of one menu, not those of its submenus.
  items(menu) {
    return Array.from(menu.children, (entry) => entry.querySelector('[role="menuitem"]'));
  },
};
