// The ZAVIK player's page: starts the WebAssembly player, answers its host calls (windows
// as canvases, HTML dialogs, WebAudio tones, the window font, the virtual folder kept in
// IndexedDB), and drives its ticks from requestAnimationFrame (or, with ?virtual, only when
// asked: scripted runs in virtual time, as zavik-run runs them).
'use strict';

(() => {
  const params = new URLSearchParams(location.search);
  const virtualTime = params.has('virtual');
  const Folder = '/files';
  const SlotFolder = '/files/.slots';
  const RecordingPath = '/tmp/session.rec';
  const InputKind = { KeyDown: 2, KeyPress: 3, KeyUp: 4, MouseDown: 5, MouseMove: 6, MouseUp: 7, Toggle: 9 };
  const TypedCharacter = 100;  // a character typed; the host turns it into its CP932 code
  const ToggleCaptions = ['emu', 'reset', 'step', 'API', 'LOG', 'cmp', 'signal', 'arrow', 'I/O', 'EIP?', 'cls'];
  const $ = (id) => document.getElementById(id);

  let M = null;                // the player module
  let run = 0;                 // the handle of the player's run (zavik_open), 0: none
  let imagePath = '';          // the running image in the page's file system
  let running = false;         // a run has been started and has not been closed
  let ended = null;            // {status, reason} once the run has ended
  let recording = false;
  let queue = [];              // input waiting for the player's next look
  let chain = Promise.resolve();  // calls into the player, one at a time
  let callsInFlight = 0;
  let activeSlot = -1;
  let logCount = -1;
  let lastToggles = -1;
  let filesDirty = false;       // the folder is to be written to IndexedDB
  let lastSync = 0;
  // What the guest writes into the folder reaches IndexedDB this often while it runs.
  const SyncEveryMs = 2000;
  const windows = new Map();   // slot -> {canvas, ctx, visible, left, top, caption}
  const boxes = [];            // every box's text, for scripts

  // ---- calls into the player, serialised: a call suspended on a dialog holds the rest.
  function call(fn) {
    const p = chain.then(async () => {
      ++callsInFlight;
      try { return await fn(); } finally { --callsInFlight; }
    });
    chain = p.catch(() => {});
    return p;
  }
  const ccall = (name, ret, types, args) => M.ccall(name, ret, types, args, { async: true });

  // ---- the host calls (Module.page).
  const page = {
    showBox(text, icon, yesNo) {
      boxes.push(text);
      return new Promise((resolve) => {
        const dialog = $('box');
        $('box-text').textContent = text;
        $('box-yes').hidden = !yesNo;
        $('box-no').hidden = !yesNo;
        $('box-ok').hidden = yesNo;
        dialog.dataset.icon = String(icon);
        dialog.onclose = () => resolve(dialog.returnValue === 'yes' || dialog.returnValue === 'ok' ? 1 : 0);
        dialog.returnValue = '';
        dialog.showModal();
      });
    },
    chooseFile(title, filter) {
      return new Promise((resolve) => {
        const dialog = $('chooser');
        $('chooser-title').textContent = title;
        const list = $('chooser-list');
        list.textContent = '';
        let answer = null;
        for (const name of folderFiles()) {
          const li = document.createElement('li');
          const b = document.createElement('button');
          b.type = 'button';
          b.textContent = name;
          b.onclick = () => { answer = `${Folder}/${name}`; dialog.close('file'); };
          li.append(b);
          list.append(li);
        }
        const disk = $('chooser-disk');
        disk.value = '';
        disk.onchange = async () => {
          const file = disk.files[0];
          if (!file) return;
          answer = await putInFolder(file.name, new Uint8Array(await file.arrayBuffer()));
          dialog.close('file');
        };
        dialog.onclose = () => resolve(answer);
        dialog.returnValue = '';
        dialog.showModal();
      });
    },
    windowCreated(slot) {
      const canvas = document.createElement('canvas');
      canvas.width = 1;
      canvas.height = 1;
      canvas.hidden = true;
      canvas.tabIndex = 0;
      canvas.dataset.slot = String(slot);
      canvas.setAttribute('aria-label', `window ${slot}`);
      hookPointer(canvas, slot);
      $('desktop').append(canvas);
      windows.set(slot, { canvas, ctx: canvas.getContext('2d'), visible: false, left: 0, top: 0, caption: '' });
    },
    windowGeometry(slot, visible, left, top) {
      const w = windows.get(slot);
      if (!w) return;
      w.visible = visible;
      w.left = left;
      w.top = top;
      w.canvas.hidden = !visible;
      layOut();
    },
    windowCaption(slot, text) {
      const w = windows.get(slot);
      if (w) { w.caption = text; w.canvas.title = text; }
      if (slot === lowestVisibleSlot()) document.title = text ? `${text} - ZAVIK player` : 'ZAVIK player';
    },
    windowPaint(slot, rgba, width, height) {
      const w = windows.get(slot);
      if (!w) return;
      if (w.canvas.width !== width || w.canvas.height !== height) {
        w.canvas.width = width;
        w.canvas.height = height;
        layOut();
      }
      w.ctx.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
    },
    windowGone(slot) {
      const w = windows.get(slot);
      if (w) w.canvas.remove();
      windows.delete(slot);
      if (activeSlot === slot) activeSlot = -1;
    },
    playTone(path) { tone.play(path); },
    stopTone() { tone.stop(); },
    offerDocument(path) {
      let bytes;
      try { bytes = M.FS.readFile(path); } catch (e) { return false; }
      const name = path.split('/').pop();
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob([bytes]));
      a.download = name;
      a.textContent = `The program opens ${name}: download it`;
      setStatus('');
      $('status').append(a);
      return true;
    },
    renderGlyph(c, bold, mask, side, margin) { font.render(c, bold, mask, side, margin); },
    wallTimeOfDay() {
      const d = new Date();
      return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + d.getMilliseconds() / 1000;
    },
    screenWidth() { return virtualTime ? 1024 : Math.max(320, Math.round(window.screen.width)); },
    screenHeight() { return virtualTime ? 768 : Math.max(240, Math.round(window.screen.height)); },
    consoleShown(visible) { $('console').hidden = !visible; },
    programEnded(status, reason) {
      ended = { status, reason };
      tone.stop();
      setStatus(status === 0 ? 'The program has ended.' : `The program ended at once: ${reason}`);
      filesDirty = true;
    },
    nextInput() { return queue.length ? queue.shift() : null; },
  };

  // ---- the window font: IPA Mincho drawn by the canvas, coverage cut at one half.
  const font = {
    canvas: null,
    ctx: null,
    // The baseline below the cell's top: the font's ascender (IPA Mincho's, served with the
    // page: 1802 of 2048 units) at 16 pixels, rounded up to whole pixels as FreeType's
    // hinted metrics are on the desktop. The canvas's own measure rounds it down.
    ascent: Math.ceil((16 * 1802) / 2048),
    family: '"IPAMincho", "IPAGothic", serif',
    cssFont(bold) { return `${bold ? 'bold ' : ''}16px ${this.family}`; },
    render(c, bold, mask, side, margin) {
      if (!this.canvas || this.canvas.width !== side) {
        this.canvas = new OffscreenCanvas(side, side);
        this.ctx = this.canvas.getContext('2d', { willReadFrequently: true });
      }
      const ctx = this.ctx;
      ctx.clearRect(0, 0, side, side);
      ctx.font = this.cssFont(bold);
      ctx.textBaseline = 'alphabetic';
      ctx.fillStyle = '#fff';
      ctx.fillText(String.fromCodePoint(c), margin, margin + this.ascent);
      const data = ctx.getImageData(0, 0, side, side).data;
      for (let i = 0; i < side * side; ++i) mask[i] = data[i * 4 + 3] >= 128 ? 1 : 0;
    },
  };

  // ---- tones: the tone file looped through WebAudio.
  const tone = {
    context: null,
    source: null,
    wanted: null,
    decoded: 0,  // tone files WebAudio has taken
    started: 0,  // tones that began to sound
    ensureContext() {
      if (!this.context) {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (Context) this.context = new Context();
      }
      if (this.context && this.context.state === 'suspended') this.context.resume().catch(() => {});
    },
    async play(path) {
      this.stop();
      this.wanted = path;
      let bytes;
      try { bytes = M.FS.readFile(path); } catch (e) { return; }
      this.ensureContext();
      if (!this.context) return;
      try {
        const buffer = await this.context.decodeAudioData(bytes.slice().buffer);
        ++this.decoded;
        if (this.wanted !== path) return;
        const source = this.context.createBufferSource();
        source.buffer = buffer;
        source.loop = true;
        source.connect(this.context.destination);
        source.start();
        this.source = source;
        ++this.started;
      } catch (e) {
        console.warn('tone', path, e);
      }
    },
    stop() {
      this.wanted = null;
      if (this.source) { try { this.source.stop(); } catch (e) { /* already stopped */ } }
      this.source = null;
    },
  };

  // ---- the virtual folder (IndexedDB through the file system's IDBFS).
  function folderFiles() {
    try {
      return M.FS.readdir(Folder).filter((n) => n !== '.' && n !== '..' && !n.startsWith('.') &&
        M.FS.isFile(M.FS.stat(`${Folder}/${n}`).mode)).sort();
    } catch (e) { return []; }
  }
  async function putInFolder(name, bytes) {
    const safe = name.replace(/[\/\\]/g, '_') || 'file';
    const path = `${Folder}/${safe}`;
    M.FS.writeFile(path, bytes);
    filesDirty = true;
    await syncFolder();
    return path;
  }
  function syncFolder(load = false) {
    return new Promise((resolve) => M.FS.syncfs(load, (err) => {
      if (err) console.warn('syncfs', err);
      resolve();
    }));
  }
  let fileUrls = [];            // the Files panel's download links, let go when it is redrawn
  function showFiles() {
    const list = $('file-list');
    for (const u of fileUrls) URL.revokeObjectURL(u);
    fileUrls = [];
    list.textContent = '';
    for (const name of folderFiles()) {
      const li = document.createElement('li');
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob([M.FS.readFile(`${Folder}/${name}`)]));
      fileUrls.push(a.href);
      a.download = name;
      a.textContent = name;
      const run = document.createElement('button');
      run.textContent = 'Run';
      run.onclick = () => startImage(`${Folder}/${name}`);
      li.append(a, ' ', run);
      list.append(li);
    }
  }

  function download(bytes, name) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes]));
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }

  // ---- layout and zoom.
  function zoomFactor() {
    const z = $('zoom').value;
    if (z !== 'fit') return Number(z);
    const area = $('desktop-area');
    const box = visibleBox();
    if (!box) return 1;
    const f = Math.min(area.clientWidth / box.width, area.clientHeight / box.height);
    return f >= 1 ? Math.max(1, Math.floor(f)) : f;
  }
  function visibleBox() {
    let left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity;
    for (const w of windows.values()) {
      if (!w.visible) continue;
      left = Math.min(left, w.left);
      top = Math.min(top, w.top);
      right = Math.max(right, w.left + w.canvas.width);
      bottom = Math.max(bottom, w.top + w.canvas.height);
    }
    if (left === Infinity) return null;
    return { left, top, width: right - left, height: bottom - top };
  }
  // The windows keep their places relative to one another; the group sits at the top left.
  function layOut() {
    const box = visibleBox();
    for (const w of windows.values()) {
      w.canvas.style.left = `${box ? w.left - box.left : 0}px`;
      w.canvas.style.top = `${box ? w.top - box.top : 0}px`;
    }
    $('desktop').style.transform = `scale(${zoomFactor()})`;
  }

  function lowestVisibleSlot() {
    let lowest = -1;
    for (const [slot, w] of windows) if (w.visible && (lowest < 0 || slot < lowest)) lowest = slot;
    return lowest;
  }
  function targetSlot() {
    const w = windows.get(activeSlot);
    return w && w.visible ? activeSlot : lowestVisibleSlot();
  }

  // ---- input: keys, the on-screen keys, the pointer (mouse and touch).
  function send(kind, slot, code, x = 0, y = 0, on = 0) {
    if (!running || ended) return;
    queue.push([kind, slot, code, x, y, on]);
  }
  function typedCode(e) {
    if (e.altKey && !e.ctrlKey) return 0;
    const named = { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 };
    if (named[e.key]) return named[e.key];
    if ([...e.key].length !== 1) return 0;
    const c = e.key.codePointAt(0);
    if (e.ctrlKey && /^[a-z]$/i.test(e.key)) return c & 0x1f;
    return c;
  }
  function dialogOpen() { return $('box').open || $('chooser').open; }
  function keyTarget(e) {
    if (dialogOpen()) return false;
    const t = e.target;
    return !(t instanceof HTMLInputElement || t instanceof HTMLSelectElement || t instanceof HTMLTextAreaElement);
  }
  document.addEventListener('keydown', (e) => {
    if (!keyTarget(e) || !running || e.keyCode === 0) return;
    const slot = targetSlot();
    if (slot < 0) return;
    e.preventDefault();
    send(InputKind.KeyDown, slot, e.keyCode);
    const typed = typedCode(e);
    if (typed) send(TypedCharacter, slot, typed);
  });
  document.addEventListener('keyup', (e) => {
    if (!keyTarget(e) || !running || e.keyCode === 0) return;
    const slot = targetSlot();
    if (slot < 0) return;
    e.preventDefault();
    send(InputKind.KeyUp, slot, e.keyCode);
  });
  for (const b of document.querySelectorAll('#keys button')) {
    const vk = Number(b.dataset.vk);
    const typed = vk === 13 || vk === 27 ? vk : 0;
    b.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      tone.ensureContext();
      const slot = targetSlot();
      if (slot < 0) return;
      send(InputKind.KeyDown, slot, vk);
      if (typed) send(TypedCharacter, slot, typed);
    });
    for (const type of ['pointerup', 'pointercancel', 'pointerleave']) {
      b.addEventListener(type, (e) => {
        if (type !== 'pointerup' && !(e.buttons & 1)) return;
        const slot = targetSlot();
        if (slot >= 0) send(InputKind.KeyUp, slot, vk);
      });
    }
  }
  function buttonMask(button) { return button === 0 ? 1 : button === 2 ? 2 : button === 1 ? 4 : 0; }
  function buttonsMask(buttons) { return (buttons & 1 ? 1 : 0) | (buttons & 2 ? 2 : 0) | (buttons & 4 ? 4 : 0); }
  function surfacePoint(canvas, e) {
    const r = canvas.getBoundingClientRect();
    return [(e.clientX - r.left) * canvas.width / r.width, (e.clientY - r.top) * canvas.height / r.height];
  }
  function hookPointer(canvas, slot) {
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    canvas.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      canvas.focus();
      tone.ensureContext();
      activeSlot = slot;
      canvas.setPointerCapture(e.pointerId);
      const b = buttonMask(e.button);
      if (b) send(InputKind.MouseDown, slot, b, ...surfacePoint(canvas, e));
    });
    canvas.addEventListener('pointermove', (e) => {
      send(InputKind.MouseMove, slot, buttonsMask(e.buttons), ...surfacePoint(canvas, e));
    });
    canvas.addEventListener('pointerup', (e) => {
      const b = buttonMask(e.button);
      if (b) send(InputKind.MouseUp, slot, b, ...surfacePoint(canvas, e));
    });
  }

  // ---- the console: its toggles and the log.
  function buildToggles() {
    const bar = $('toggles');
    ToggleCaptions.forEach((caption, index) => {
      const b = document.createElement('button');
      b.textContent = caption;
      b.setAttribute('aria-pressed', 'false');
      b.onclick = () => send(InputKind.Toggle, 0, index, 0, 0, b.getAttribute('aria-pressed') === 'true' ? 0 : 1);
      bar.append(b);
    });
  }
  function showConsole() {
    if (!M || !running) return;
    const toggles = M.ccall('zavik_toggles', 'number', ['number'], [run]);
    if (toggles !== lastToggles) {
      lastToggles = toggles;
      [...$('toggles').children].forEach((b, i) => b.setAttribute('aria-pressed', String(((toggles >> i) & 1) === 1)));
    }
    $('console-caption').textContent = M.ccall('zavik_caption', 'string', ['number'], [run]);
    if ($('console').hidden) return;
    const count = M.ccall('zavik_log_lines', 'number', ['number'], [run]);
    if (count !== logCount) {
      logCount = count;
      $('log').textContent = M.ccall('zavik_log_text', 'string', ['number', 'number'], [run, 500]);
    }
  }

  function setStatus(text) { $('status').textContent = text; }

  // ---- runs.
  function clockSeconds() {
    const m = /^(\d\d):(\d\d):(\d\d)$/.exec(params.get('clock') || '12:00:00');
    return m ? Number(m[1]) * 3600 + Number(m[2]) * 60 + Number(m[3]) : 12 * 3600;
  }
  function forgetWindows() {
    for (const w of windows.values()) w.canvas.remove();
    windows.clear();
    activeSlot = -1;
  }
  function startImage(path, record = false) {
    return call(async () => {
      if (run) await ccall('zavik_close', null, ['number'], [run]);
      run = 0;
      forgetWindows();
      tone.stop();
      queue = [];
      ended = null;
      logCount = -1;
      lastToggles = -1;
      imagePath = path;
      recording = record;
      running = true;
      $('record').textContent = record ? 'Stop recording' : 'Record';
      setStatus(path.split('/').pop());
      run = M.ccall('zavik_open', 'number', ['string', 'string', 'number', 'number'],
        [path, record ? RecordingPath : '', virtualTime ? 1 : 0, clockSeconds()]);
      const error = await ccall('zavik_start', 'string', ['number'], [run]);
      if (error) {
        running = false;
        setStatus(error);
      }
      showConsole();
      return error;
    });
  }
  // Ends the run in order; a recording's text when one was being made.
  function closeRun() {
    return call(async () => {
      if (!run) return null;
      await ccall('zavik_close', null, ['number'], [run]);
      run = 0;
      running = false;
      let text = null;
      if (recording) {
        try { text = M.FS.readFile(RecordingPath, { encoding: 'utf8' }); } catch (e) { text = null; }
        recording = false;
        $('record').textContent = 'Record';
      }
      return text;
    });
  }
  async function openBytes(name, bytes) {
    const path = await putInFolder(name, bytes);
    return startImage(path);
  }
  async function openUrl(url) {
    const target = new URL(url, location.href);
    if (target.origin !== location.origin) {
      setStatus(`only images of this site can be opened: ${url}`);
      return 'not of this site';
    }
    const response = await fetch(target);
    if (!response.ok) {
      setStatus(`cannot read ${url}: ${response.status}`);
      return 'cannot read';
    }
    const name = decodeURIComponent(target.pathname.split('/').pop() || 'image.bin');
    return openBytes(name, new Uint8Array(await response.arrayBuffer()));
  }

  function saveStateBytes() {
    return call(async () => {
      const error = await ccall('zavik_save_state', 'string', ['number', 'string'], [run, '/tmp/page.zst']);
      if (error) throw new Error(error);
      return M.FS.readFile('/tmp/page.zst');
    });
  }
  function loadStateBytes(bytes) {
    return call(async () => {
      M.FS.writeFile('/tmp/load.zst', bytes);
      const answer = await ccall('zavik_load_state', 'string', ['number', 'string'], [run, '/tmp/load.zst']);
      if (answer && !answer.startsWith('+')) throw new Error(answer);
      return answer;
    });
  }
  function imageName() { return imagePath.split('/').pop() || 'image'; }
  function slotPath(n) { return `${SlotFolder}/${imageName()}.${n}.zst`; }
  function fillSlots() {
    const select = $('slot');
    select.length = 1;
    for (let n = 1; n <= 9; ++n) {
      let has = false;
      try { has = M.FS.isFile(M.FS.stat(slotPath(n)).mode); } catch (e) { has = false; }
      select.add(new Option(`Save to slot ${n}`, `save:${n}`));
      if (has) select.add(new Option(`Load slot ${n}`, `load:${n}`));
    }
  }

  // ---- the frame loop.
  function frame(now) {
    requestAnimationFrame(frame);
    if (!M || !running || callsInFlight > 0) return;
    if (!virtualTime && !ended) call(() => ccall('zavik_frame', null, ['number', 'number'], [run, now])).then(showConsole);
    else showConsole();
    if (!ended && now - lastSync > SyncEveryMs) filesDirty = true;
    if (filesDirty && callsInFlight === 0) {
      filesDirty = false;
      lastSync = now;
      syncFolder();
      if (!$('files').hidden) showFiles();
    }
  }

  // ---- the page's controls.
  function hookControls() {
    $('open-file').onchange = async (e) => {
      const file = e.target.files[0];
      if (file) await openBytes(file.name, new Uint8Array(await file.arrayBuffer()));
      e.target.value = '';
    };
    $('open-demo').onclick = () => openUrl('demo.bin');
    $('zoom').onchange = layOut;
    // Fit follows the space left for the windows: the page's size, the console and Files.
    new ResizeObserver(() => layOut()).observe($('desktop-area'));
    $('fullscreen').onclick = () => {
      const area = $('desktop-area');
      if (document.fullscreenElement) document.exitFullscreen();
      else if (area.requestFullscreen) area.requestFullscreen().then(layOut, () => {});
    };
    document.addEventListener('fullscreenchange', layOut);
    $('save-state').onclick = async () => {
      try { download(await saveStateBytes(), imageName().replace(/\.[^.]*$/, '') + '.zst'); } catch (e) { setStatus(`Cannot save the state: ${e.message}`); }
    };
    $('load-state').onchange = async (e) => {
      const file = e.target.files[0];
      e.target.value = '';
      if (!file) return;
      try { await loadStateBytes(new Uint8Array(await file.arrayBuffer())); setStatus(`${file.name} loaded`); } catch (err) { setStatus(`Cannot load the state: ${err.message}`); }
    };
    $('slot').onfocus = fillSlots;
    $('slot').onchange = async () => {
      const [what, n] = $('slot').value.split(':');
      $('slot').value = '';
      try {
        if (what === 'save') {
          const bytes = await saveStateBytes();
          try { M.FS.mkdir(SlotFolder); } catch (e) { /* there already */ }
          M.FS.writeFile(slotPath(n), bytes);
          await syncFolder();
          setStatus(`Saved to slot ${n}`);
        } else if (what === 'load') {
          await loadStateBytes(M.FS.readFile(slotPath(n)));
          setStatus(`Slot ${n} loaded`);
        }
      } catch (e) { setStatus(`Slot ${n}: ${e.message}`); }
      fillSlots();
    };
    $('record').onclick = async () => {
      if (recording) {
        const text = await closeRun();
        if (text !== null) download(new TextEncoder().encode(text), imageName().replace(/\.[^.]*$/, '') + '.rec');
        setStatus('The recording is saved; zavik-run --replay plays it back.');
      } else if (imagePath) {
        await startImage(imagePath, true);
      }
    };
    $('show-console').onclick = () => { $('console').hidden = !$('console').hidden; logCount = -1; };
    $('show-files').onclick = () => { $('files').hidden = !$('files').hidden; if (!$('files').hidden) showFiles(); };
    const area = $('desktop-area');
    area.addEventListener('dragover', (e) => { e.preventDefault(); $('drop-note').hidden = false; });
    area.addEventListener('dragleave', () => { $('drop-note').hidden = true; });
    area.addEventListener('drop', async (e) => {
      e.preventDefault();
      $('drop-note').hidden = true;
      const file = e.dataTransfer.files[0];
      if (file) await openBytes(file.name, new Uint8Array(await file.arrayBuffer()));
    });
    window.addEventListener('pagehide', () => { if (M) M.FS.syncfs(false, () => {}); });
  }

  // ---- start-up: fonts, the module, the font bitmap, the folder, the image.
  async function boot() {
    buildToggles();
    hookControls();
    await Promise.all([document.fonts.load(font.cssFont(false)), document.fonts.load(font.cssFont(true))]);
    M = await window.createZavik({ page });
    M.FS.mkdir('/zavik');
    const bitmap = await fetch('zavik.bmp');
    if (bitmap.ok) M.FS.writeFile('/zavik/zavik.bmp', new Uint8Array(await bitmap.arrayBuffer()));
    M.FS.mkdir(Folder);
    M.FS.mount(M.FS.filesystems.IDBFS, {}, Folder);
    await syncFolder(true);
    requestAnimationFrame(frame);
    await openUrl(params.get('image') || 'demo.bin');
  }

  // What scripts and the tests use: the run in virtual time, its windows and its end.
  window.zavikPage = {
    ready: null,
    boxes,
    step: (ticks) => call(() => ccall('zavik_step', null, ['number', 'number'], [run, ticks])),
    ticks: () => (run ? M.ccall('zavik_ticks', 'number', ['number'], [run]) : 0),
    ended: () => ended,
    saveState: saveStateBytes,
    loadState: loadStateBytes,
    closeRun,
    startImage,
    openUrl,
    canvas: (slot) => (windows.get(slot) || {}).canvas || null,
    slots: () => [...windows.keys()],
    files: folderFiles,
    tones: () => ({ decoded: tone.decoded, started: tone.started, playing: tone.source !== null }),
    putFile: (name, bytes) => putInFolder(name, bytes),
    syncFolder: () => syncFolder(),
    // The link the Files panel offers for a file of the folder.
    downloadLink(name) {
      showFiles();
      const a = [...document.querySelectorAll('#file-list a')].find((e) => e.download === name);
      return a ? a.href : null;
    },
    // zavik-bench: the guest instructions a second of the bare loop on the image at `url`.
    async bench(url, halt) {
      const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
      M.FS.writeFile('/tmp/bench.bin', bytes);
      return call(() => M.ccall('zavik_bench', 'number', ['string', 'number'], ['/tmp/bench.bin', halt]));
    },
    key(kind, vk, typed = 0) {
      const slot = targetSlot();
      send(kind === 'up' ? InputKind.KeyUp : InputKind.KeyDown, slot, vk);
      if (typed && kind !== 'up') send(TypedCharacter, slot, typed);
    },
  };
  window.zavikPage.ready = boot().catch((e) => { setStatus(`The player cannot start: ${e.message}`); throw e; });
})();
