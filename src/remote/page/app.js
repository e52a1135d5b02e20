// The page: the login form, then the run as the window shows it, kept up
// to date by the event stream. It talks only to the server it came from.
"use strict";

const Channels = 104;
const PerRow = 10;
const StateNames = { stopped: "Стоп", running: "Работа", paused: "Пауза" };
const LostText = "Связь с программой потеряна; пробую снова…";
const RetryMs = 1000;
const RoleNames = { view: "Просмотр", control: "Управление" };

const page = {
  role: null,
  socket: null,
  retry: null,
  status: null,
  timetable: [],
  connected: false, // the event stream is open: what the page shows is the program's now
  chosen: 0, // the channel On and Off are for, 0 for none
};

function $(id) {
  return document.getElementById(id);
}

// A channel's name from the status, "" for none. Names are text: they reach
// the page only through textContent and attributes, never as markup.
function nameOf(status, channel) {
  const names = (status && status.names) || {};
  return Object.prototype.hasOwnProperty.call(names, String(channel)) ? String(names[channel]) : "";
}

function quoted(name) {
  return name ? " «" + name + "»" : "";
}

// A message over the status shown: a whole status (it names the project)
// takes the names and groups away when it has none.
function merged(status, message) {
  const result = Object.assign({}, status || {}, message);
  if (message.project !== undefined) {
    if (message.names === undefined) delete result.names;
    if (message.groups === undefined) delete result.groups;
  }
  return result;
}

async function api(method, path, body) {
  const options = { method, credentials: "same-origin", headers: {} };
  if (body !== undefined) {
    options.headers["Content-Type"] = "application/json";
    options.body = JSON.stringify(body);
  }
  const response = await fetch(path, options);
  let data = null;
  try {
    data = await response.json();
  } catch (e) {
    data = null;
  }
  return { status: response.status, data };
}

function showLogin(message) {
  page.role = null;
  closeStream();
  page.status = null;
  $("project").textContent = "";
  hideLost();
  $("panel").hidden = true;
  $("login").hidden = false;
  $("login-error").textContent = message || "";
  $("token").focus();
}

function showPanel(role) {
  page.role = role;
  $("login").hidden = true;
  $("panel").hidden = false;
  $("role").textContent = RoleNames[role] || "";
  openStream();
}

async function login(event) {
  event.preventDefault();
  const field = $("token");
  const token = field.value.trim();
  field.value = "";
  $("login-button").disabled = true;
  $("login-error").textContent = "";
  try {
    const answer = await api("POST", "/api/v1/login", { token });
    if (answer.status === 200) {
      showPanel(answer.data.role);
    } else {
      showLogin(answer.data && answer.data.error ? answer.data.error : "Не удалось войти.");
    }
  } catch (e) {
    showLogin("Нет связи с программой.");
  } finally {
    $("login-button").disabled = false;
  }
}

async function logout() {
  await api("POST", "/api/v1/logout").catch(() => null);
  showLogin("");
}

function buildLamps() {
  const grid = $("lamps");
  for (let channel = 1; channel <= Channels; ++channel) {
    const cell = document.createElement("button");
    cell.type = "button";
    cell.className = "cell none";
    cell.id = "cell-" + channel;
    cell.disabled = true;
    cell.setAttribute("aria-pressed", "false");
    cell.addEventListener("click", () => choose(channel));
    const lamp = document.createElement("div");
    lamp.className = "lamp";
    lamp.id = "lamp-" + channel;
    const number = document.createElement("span");
    number.textContent = String(channel);
    const name = document.createElement("span");
    name.className = "name";
    name.id = "name-" + channel;
    cell.append(lamp, number, name);
    grid.append(cell);
  }
}

function drawLamps(status) {
  const on = new Set(status.on || []);
  const inactive = new Set(status.inactive || []);
  for (let channel = 1; channel <= Channels; ++channel) {
    const cell = $("cell-" + channel);
    const lamp = $("lamp-" + channel);
    const exists = channel <= (status.channels || 0);
    const look = !exists ? "" : on.has(channel) ? "on" : inactive.has(channel) ? "unlit" : "off";
    cell.className = exists ? "cell" : "cell none";
    cell.disabled = !exists;
    cell.setAttribute("aria-pressed", String(channel === page.chosen));
    lamp.className = "lamp " + look;
    const words = { on: "включён", off: "выключен", unlit: "неактивен" };
    const name = exists ? nameOf(status, channel) : "";
    $("name-" + channel).textContent = name;
    if (name) cell.title = "Канал " + channel + ": " + name;
    else cell.removeAttribute("title");
    cell.setAttribute("aria-label", exists ? "Канал " + channel + quoted(name) + ": " + words[look] : "");
  }
}

function svg(name, attributes) {
  const element = document.createElementNS("http://www.w3.org/2000/svg", name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
  return element;
}

// What a bar says, as in the window's timeline: the plan while no run goes;
// during one, on while its lamp is on, else finished once its start has been
// played, else not yet on.
function barLook(row, status, on) {
  if (!status || status.state === "stopped") return "plan";
  if (on.has(row.channel)) return "on";
  return row.start <= status.second ? "done" : "pending";
}

function drawTimeline() {
  const box = $("timeline");
  box.textContent = "";
  const rows = page.timetable;
  $("timeline-empty").hidden = rows.length > 0;
  box.hidden = rows.length === 0;
  if (rows.length === 0) return;
  const end = Math.max(1, ...rows.map((row) => row.finish));
  const status = page.status;
  const named = rows.some((row) => nameOf(status, row.channel));
  // A name is cut to what the label column holds; the whole is its tooltip.
  const labelWidth = named ? 140 : 34;
  const labelChars = 20;
  const rowHeight = 14;
  // As wide as the page gives it, so that every bar is in sight without scrolling sideways.
  const width = Math.max(120, box.clientWidth || 300);
  const scale = (width - labelWidth - 4) / end;
  const height = rows.length * rowHeight + 6;
  const picture = svg("svg", { width, height, viewBox: `0 0 ${width} ${height}`, role: "img",
    "aria-label": "Расписание: полосы каналов от старта до финиша" });
  const second = status ? status.second : 0;
  const on = new Set((status && status.on) || []);
  rows.forEach((row, index) => {
    const y = 3 + index * rowHeight;
    const label = svg("text", { x: 2, y: y + 10, class: "label" });
    const name = nameOf(status, row.channel);
    const shown = name.length > labelChars ? name.slice(0, labelChars - 1) + "…" : name;
    label.textContent = String(row.channel) + (name ? " " + shown : "");
    if (name) {
      const tip = svg("title", {});
      tip.textContent = "Канал " + row.channel + ": " + name;
      label.append(tip);
    }
    picture.append(label);
    picture.append(svg("rect", { x: labelWidth + row.start * scale + 0.5, y: y + 0.5, height: rowHeight - 5,
      width: Math.max(1, row.duration * scale - 1), class: "bar " + barLook(row, status, on),
      "data-channel": row.channel }));
  });
  const x = labelWidth + Math.min(second, end) * scale;
  picture.append(svg("line", { x1: x, x2: x, y1: 0, y2: height, class: "playhead", id: "playhead" }));
  box.append(picture);
}

function drawState(status) {
  $("state").textContent = !page.connected ? "Неизвестно" : StateNames[status.state] || status.state;
  $("second").textContent = page.connected ? String(status.second) : "—";
}

function drawStatus(status) {
  page.status = status;
  drawState(status);
  if (status.project !== undefined) {
    $("project").textContent = status.project ? "Проект: " + status.project : "Проект не открыт";
  }
  if (status.live !== undefined) $("live").textContent = status.live ? "на плате" : "";
  if (status.outputs !== undefined) $("outputs").textContent = status.outputs;
  drawGroups(status);
  drawEmergency(status);
  drawCommands();
  drawLamps(status);
  drawTimeline();
}

// A row of On and Off per group, made again only when the groups change.
function drawGroups(status) {
  const groups = status.groups || [];
  const key = JSON.stringify(groups);
  const box = $("groups");
  if (box.dataset.groups === key) return;
  box.dataset.groups = key;
  box.textContent = "";
  $("groups-section").hidden = groups.length === 0;
  for (const group of groups) {
    const row = document.createElement("div");
    row.className = "switch group";
    const caption = document.createElement("span");
    caption.textContent = String(group.name) + ": " + (group.channels || []).join(", ");
    row.append(caption);
    for (const [how, words] of [["on", "Включить"], ["off", "Выключить"]]) {
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = words;
      button.className = "group-command";
      button.dataset.command = `/api/v1/groups/${encodeURIComponent(String(group.name))}/${how}`;
      button.setAttribute("aria-label", words + " группу «" + String(group.name) + "»");
      button.addEventListener("click", command);
      row.append(button);
    }
    box.append(row);
  }
}

// The emergency stop, at the top while it holds, with the input that holds it.
function drawEmergency(status) {
  const emergency = status.emergency_stop || {};
  $("emergency").hidden = !emergency.held;
  $("emergency").textContent = emergency.held ? emergency.message : "";
  $("reset-emergency").hidden = !emergency.held;
}

// The buttons the program allows now; none while the page has lost it, since
// what it shows may be out of date.
function drawCommands() {
  const status = page.status || {};
  const available = status.available || {};
  const control = page.role === "control" && page.connected;
  $("start").disabled = !control || !available.start;
  $("pause").disabled = !control || !available.pause;
  $("stop").disabled = !control || !available.stop;
  $("all-off").disabled = !control || !available.all_off;
  $("reset-emergency").disabled = !control || !available.reset_emergency_stop;
  const chosen = page.chosen;
  const inactive = new Set(status.inactive || []);
  const switchable = control && available.switch && chosen > 0 && chosen <= (status.channels || 0)
    && !inactive.has(chosen);
  if (chosen > 0) {
    $("chosen").textContent = "Канал " + chosen + quoted(nameOf(status, chosen)) + (inactive.has(chosen) ? " неактивен" : "");
  }
  for (const button of document.querySelectorAll(".group-command")) button.disabled = !(control && available.switch);
  for (const [id, how] of [["channel-on", "on"], ["channel-off", "off"], ["channel-pulse", "pulse"]]) {
    const button = $(id);
    button.disabled = !switchable || (how === "pulse" && !available.pulse);
    button.dataset.command = chosen > 0 ? `/api/v1/channels/${chosen}/${how}` : "";
  }
}

function choose(channel) {
  page.chosen = channel;
  for (const cell of document.querySelectorAll(".cell")) {
    cell.setAttribute("aria-pressed", String(cell.id === "cell-" + channel));
  }
  drawCommands();
}

// The program out of reach: said at the top, the state no longer known, no
// command offered until the stream is back.
function showLost() {
  page.connected = false;
  $("connection").textContent = LostText;
  $("connection").hidden = false;
  $("panel").classList.add("stale");
  drawState(page.status || {});
  drawCommands();
}

function hideLost() {
  $("connection").hidden = true;
  $("connection").textContent = "";
  $("panel").classList.remove("stale");
}

async function loadTimetable() {
  const answer = await api("GET", "/api/v1/timetable").catch(() => null);
  if (answer && answer.status === 200) {
    page.timetable = answer.data;
    drawTimeline();
  }
}

let refreshing = null;
function refresh() {
  if (refreshing) return;
  refreshing = setTimeout(async () => {
    refreshing = null;
    const answer = await api("GET", "/api/v1/status").catch(() => null);
    if (answer && answer.status === 200) drawStatus(merged(page.status, answer.data));
    await loadTimetable();
  }, 50);
}

function closeStream() {
  clearTimeout(page.retry);
  page.connected = false;
  if (page.socket) {
    page.socket.onclose = null;
    page.socket.close();
    page.socket = null;
  }
}

function openStream() {
  closeStream();
  const scheme = location.protocol === "https:" ? "wss:" : "ws:";
  const socket = new WebSocket(`${scheme}//${location.host}/api/v1/events`);
  page.socket = socket;
  // The snapshot that comes first draws the state and the buttons afresh.
  socket.onopen = () => {
    page.connected = true;
    hideLost();
  };
  socket.onmessage = (event) => {
    const message = JSON.parse(event.data);
    const wasStopped = !page.status || page.status.state === "stopped";
    const status = merged(page.status, message);
    drawStatus(status);
    // While no run is going, the front end may have opened or built another
    // project: the whole status and the timetable are read again.
    if (message.project !== undefined || status.state === "stopped" || wasStopped) refresh();
  };
  socket.onclose = async () => {
    page.socket = null;
    showLost();
    const session = await api("GET", "/api/v1/session").catch(() => null);
    if (session && session.status === 401) {
      showLogin("Войдите снова.");
      return;
    }
    page.retry = setTimeout(openStream, RetryMs);
  };
}

async function command(event) {
  const button = event.currentTarget;
  $("message").textContent = "";
  button.disabled = true;
  // A pulse takes its seconds from the field beside it.
  const path = button.id === "channel-pulse"
    ? `${button.dataset.command}?seconds=${encodeURIComponent($("pulse-seconds").value)}` : button.dataset.command;
  const answer = await api("POST", path).catch(() => null);
  if (!answer) {
    $("message").textContent = "Нет связи с программой.";
  } else if (answer.status === 200) {
    drawStatus(merged(page.status, answer.data));
  } else if (answer.status === 401) {
    showLogin("Войдите снова.");
  } else {
    $("message").textContent = answer.data && answer.data.error ? answer.data.error : "Команда не выполнена.";
    if (page.status) drawStatus(page.status);
  }
}

async function start() {
  buildLamps();
  $("login").addEventListener("submit", login);
  $("logout").addEventListener("click", logout);
  for (const button of document.querySelectorAll("[data-command]")) button.addEventListener("click", command);
  let resizing = null;
  window.addEventListener("resize", () => {
    cancelAnimationFrame(resizing);
    resizing = requestAnimationFrame(drawTimeline);
  });
  const session = await api("GET", "/api/v1/session").catch(() => null);
  if (session && session.status === 200) showPanel(session.data.role);
  else showLogin(session ? "" : "Нет связи с программой.");
}

document.addEventListener("DOMContentLoaded", start);
