// The expandable rows of the table pages: addRowHandlers marks each row that has children
// and makes a click on it show or hide them.
// A row's children are the rows whose id is its own id, a dot and a number (its members).
// A row that came hidden with an id of no dot was logged indented by the host, not as a
// member: it is a child of the last row above it that came shown with such an id (a root).

function isRoot(row) { return row.id.indexOf(".") < 0 && !row.loggedIndented; }

// Notes, while the row still has the state it came with, whether the host logged it indented
// and under which root. Nothing could show it without a root above it, and under an open root
// (a late row of the live page) it shows as its siblings do.
function notice(row, root) {
  row.loggedIndented = row.id.indexOf(".") < 0 && row.style.display === "none";
  row.ownerRow = row.loggedIndented ? root : null;
  if (row.loggedIndented && (!root || root.cells[0].textContent === "-")) row.style.display = "";
}

function isChild(row, parent) {
  var prefix = parent.id + ".";
  return row.ownerRow === parent ||
         (row.id.indexOf(prefix) === 0 && row.id.substring(prefix.length).indexOf(".") < 0);
}

// The rows that follow a row and go with it: its members, and for a root all up to the next.
function isBelow(row, parent) {
  return row.id.indexOf(parent.id + ".") === 0 || (isRoot(parent) && !isRoot(row));
}

function isExpandable(row) {
  var next = row.nextElementSibling;
  return !!next && !!next.id && (next.id.indexOf(row.id + ".") === 0 || next.ownerRow === row);
}

// "+" on a row with children; a click shows or hides its direct children ("1.0" under "1",
// not "1.0.0"), and deeper rows keep their state.
function toggleChildren(row) {
  var cell = row.cells[0];
  var show = cell.textContent === "+";
  cell.textContent = show ? "-" : "+";
  for (var next = row.nextElementSibling; next && next.id && isBelow(next, row); next = next.nextElementSibling)
    if (isChild(next, row)) next.style.display = show ? "" : "none";
}

function addRowHandlers() {
  var rows = document.getElementById("tbl").rows;
  var root = null;
  for (var i = 0; i < rows.length; i++) {
    if (!rows[i].id) continue;
    if (rows[i].loggedIndented === undefined) notice(rows[i], root);
    if (isRoot(rows[i])) root = rows[i];
  }
  for (i = 0; i < rows.length; i++) {
    var row = rows[i];
    if (!row.id || !isExpandable(row)) continue;
    // A row marked already keeps its "+" or "-".
    if (row.cells[0].textContent === "") row.cells[0].textContent = "+";
    row.onclick = function () { toggleChildren(this); };
  }
}
