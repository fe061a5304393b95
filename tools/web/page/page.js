"use strict";
// The generator's page: its state from /api/state and, live, from the event
// stream /api/events; changes by PUT and POST to the same instrument.
(function () {
  const texts = JSON.parse(document.getElementById("texts").textContent);
  const channels = [];
  let identifyOn = false;

  function byId(id) { return document.getElementById(id); }
  function hertz(value) { return value + " " + texts.hz; }

  // A request with a JSON body; resolves to [status, answer].
  async function send(method, path, body) {
    const response = await fetch(path, {
      method: method,
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body),
      cache: "no-store",
    });
    let answer = {};
    try { answer = await response.json(); } catch (e) { answer = { error: texts.failed }; }
    return [response.status, answer];
  }

  function makeChannel(number) {
    const view = byId("channel-template").content.firstElementChild.cloneNode(true);
    const id = "ch" + number;
    const title = view.querySelector(".channel-title");
    title.id = id + "-title";
    title.textContent = texts["generator" + number];
    view.setAttribute("aria-labelledby", title.id);
    const field = view.querySelector(".frequency");
    field.id = id + "-frequency";
    view.querySelector(".frequency-label").htmlFor = field.id;
    const hint = view.querySelector(".frequency-hint");
    const error = view.querySelector(".frequency-error");
    hint.id = id + "-hint";
    error.id = id + "-error";
    field.setAttribute("aria-describedby", hint.id + " " + error.id);
    view.querySelector(".switch").setAttribute("aria-label", title.textContent + ": " + texts.output);
    // Each control's name says its channel, for a screen reader's list of them.
    [view.querySelector(".frequency-label"), view.querySelector(".waves legend")].forEach(function (label) {
      const hidden = document.createElement("span");
      hidden.className = "visually-hidden";
      hidden.textContent = title.textContent + ": ";
      label.insertBefore(hidden, label.firstChild);
    });
    view.querySelectorAll("button").forEach(function (button) {
      button.setAttribute("aria-label", title.textContent + ": " + button.textContent);
    });
    const waves = view.querySelectorAll(".waves input");
    waves.forEach(function (radio) { radio.name = id + "-waveform"; });
    const channel = { number: number, view: view, field: field, error: error, waves: waves, edited: false, state: null };

    async function change(body) {
      const [status, answer] = await send("PUT", "/api/channels/" + number, body);
      if (status === 200) {
        channel.error.textContent = "";
        channel.edited = false;
        show(answer);
      } else {
        channel.error.textContent = answer.error || texts.failed;
      }
      return status;
    }
    view.querySelector(".frequency-form").addEventListener("submit", function (event) {
      event.preventDefault();
      change({ frequency: field.value });
    });
    field.addEventListener("input", function () { channel.edited = true; });
    view.querySelector(".turn-on").addEventListener("click", function () { change({ on: true }); });
    view.querySelector(".turn-off").addEventListener("click", function () { change({ on: false }); });
    waves.forEach(function (radio) {
      radio.addEventListener("change", function () { if (radio.checked) change({ waveform: radio.value }); });
    });
    byId("channels").appendChild(view);
    return channel;
  }

  function showChannel(channel, state) {
    const view = channel.view;
    view.classList.toggle("is-on", state.on);
    view.querySelector(".turn-on").setAttribute("aria-pressed", String(state.on));
    view.querySelector(".turn-off").setAttribute("aria-pressed", String(!state.on));
    channel.waves.forEach(function (radio) { radio.checked = radio.value === state.waveform; });
    view.querySelector(".asked").textContent = hertz(state.frequency);
    view.querySelector(".exact").textContent = hertz(state.output);
    view.querySelector(".frame-failed").hidden = state.lastFrameWhole;
    // What the user is typing stays; otherwise the field shows what was asked for.
    if (!channel.edited || document.activeElement !== channel.field) {
      channel.field.value = String(state.frequency);
      channel.edited = false;
    }
  }

  function fill(id, values) {
    const list = Array.isArray(values) ? values : [values];
    byId(id).textContent = list.filter(function (v) { return v; }).join(", ");
  }

  function copyText(text, button) {
    function done() {
      button.textContent = texts.copied;
      setTimeout(function () { button.textContent = texts.copy; }, 1500);
    }
    if (navigator.clipboard && window.isSecureContext) {
      navigator.clipboard.writeText(text).then(done, function () {});
      return;
    }
    // Over plain HTTP on a LAN the clipboard API is not offered: the old way.
    const scratch = document.createElement("textarea");
    scratch.value = text;
    scratch.setAttribute("readonly", "");
    scratch.className = "scratch";
    document.body.appendChild(scratch);
    scratch.select();
    try { if (document.execCommand("copy")) done(); } catch (e) { /* nothing to copy with */ }
    scratch.remove();
  }

  let shownResources = "";
  function showIdentity(identity) {
    fill("id-manufacturer", identity.manufacturer);
    fill("id-model", identity.model);
    fill("id-serial", identity.serial);
    fill("id-version", identity.version);
    fill("id-host", identity.hostName);
    fill("id-addresses", identity.addresses);
    byId("id-macs").textContent = identity.macAddresses.length ? identity.macAddresses.join(", ") : texts.notTold;
    byId("id-local").textContent = identity.localName || texts.notAdvertised;
    byId("id-instance").textContent = identity.instanceName || texts.notAdvertised;
    const key = identity.resources.join("\n");
    if (key === shownResources) return;  // the copy buttons keep their focus
    shownResources = key;
    const list = byId("resources");
    list.textContent = "";
    identity.resources.forEach(function (resource) {
      const item = document.createElement("li");
      const code = document.createElement("code");
      code.textContent = resource;
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = texts.copy;
      button.setAttribute("aria-label", texts.copyNamed.replace("{0}", resource));
      button.addEventListener("click", function () { copyText(resource, button); });
      item.appendChild(code);
      item.appendChild(button);
      list.appendChild(item);
    });
  }

  function showIdentify(on) {
    identifyOn = on;
    byId("identify").setAttribute("aria-pressed", String(on));
    byId("identify-note").hidden = !on;
  }

  function show(state) {
    showIdentity(state.identity);
    showIdentify(state.identify);
    state.channels.forEach(function (c, i) { showChannel(channels[i], c); });
  }

  function showLink(live) {
    const link = byId("link");
    link.textContent = live ? texts.live : texts.lost;
    link.classList.toggle("lost", !live);
  }

  byId("identify").addEventListener("click", async function () {
    const [status, answer] = await send("POST", "/api/identify", { on: !identifyOn });
    if (status === 200) show(answer);
  });

  byId("scpi-form").addEventListener("submit", async function (event) {
    event.preventDefault();
    const line = byId("scpi");
    const command = line.value;
    if (!command.trim()) return;
    line.value = "";  // ready for the next, as a terminal is; the log keeps this one
    const [status, answer] = await send("POST", "/api/scpi", { command: command });
    const log = byId("scpi-log");
    const entry = document.createElement("li");
    const sent = document.createElement("div");
    sent.className = "sent";
    sent.textContent = "> " + command;
    entry.appendChild(sent);
    function row(label, values, bad) {
      const div = document.createElement("div");
      if (bad && values.length) div.className = "bad";
      div.textContent = label + ": " + (values.length ? values.join("; ") : texts.nothing);
      entry.appendChild(div);
    }
    if (status === 200) {
      row(texts.answers, answer.answers, false);
      row(texts.errors, answer.errors, true);
    } else {
      row(texts.errors, [answer.error || texts.failed], true);
    }
    log.appendChild(entry);
    while (log.children.length > 50) log.removeChild(log.firstElementChild);
    entry.scrollIntoView({ block: "nearest" });
  });

  channels.push(makeChannel(1), makeChannel(2));
  showLink(false);
  fetch("/api/state", { cache: "no-store" }).then(function (r) { return r.json(); }).then(show, function () {});
  const events = new EventSource("/api/events");
  events.addEventListener("state", function (event) {
    showLink(true);
    show(JSON.parse(event.data));
  });
  events.addEventListener("error", function () { showLink(false); });
})();
