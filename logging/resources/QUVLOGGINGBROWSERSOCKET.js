// The live pages' WebSocket, to the address the page came from: onMessage(text) takes every
// message and onOpen(socket), when given, runs once connected; after each message the page
// scrolls to its end. Without WebSockets the page says so.
function connectLog(onOpen, onMessage) {
  if (!window.WebSocket) {
    var line = document.createElement("p");
    line.textContent = "* " + "Your browser does not support WebSockets!";
    document.body.appendChild(line);
    return;
  }
  var address = (location.protocol === "https:" ? "wss:" : "ws:") + "//" + location.host + location.pathname;
  var socket = new WebSocket(address);
  socket.onopen = function () {
    if (onOpen) onOpen(socket);
  };
  socket.onmessage = function (event) {
    onMessage(event.data);
    document.getElementById("divScroll").scrollIntoView();
  };
}

// The table pages ask for a table once connected. "#createtable" empties the table, and the
// next message is its new head; "#clear" removes the entries; any other message is a row of
// the body. After each message the page's addRowHandlers runs.
var headDue = false;
function onTableOpen(socket) { socket.send("Table"); }
function onTableMessage(message) {
  var table = document.getElementById("tbl");
  var body = document.getElementById("tblBody");
  if (message === "#createtable") {
    table.innerHTML = "";
    headDue = true;
  } else if (message === "#clear") {
    if (body) body.innerHTML = "";
  } else if (headDue) {
    table.insertAdjacentHTML("beforeend", message);
    headDue = false;
  } else if (body) {
    body.insertAdjacentHTML("beforeend", message);
  }
  addRowHandlers();
}
