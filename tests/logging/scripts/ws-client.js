// A second WebSocket client, independent of ours (the ws package): it opens the browser
// handler's socket as a page of the same site, asks for a table, prints every message as one
// JSON line, and ends after the number of messages it is given.
const WebSocket = require("ws");
const [port, count] = process.argv.slice(2);
const socket = new WebSocket("ws://127.0.0.1:" + port + "/", { origin: "http://127.0.0.1:" + port });
let seen = 0;
socket.on("open", () => socket.send("table"));
socket.on("message", (data) => {
  console.log(JSON.stringify(String(data)));
  if (++seen === Number(count)) process.exit(0);
});
socket.on("error", (error) => {
  console.log(JSON.stringify("error: " + error.message));
  process.exit(1);
});
// A hang fails the test, within the bound the suites wait for anything (tests/WaitBound.h).
setTimeout(() => process.exit(2), 60000);
