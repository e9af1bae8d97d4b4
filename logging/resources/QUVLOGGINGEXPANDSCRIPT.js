// The expandable rows of the table pages: addRowHandlers marks each row that has children
// and makes a click on it show or hide them.
// A row has children when the next row's id starts with its own id and a dot.
function isExpandable(row) {
  var next = row.nextElementSibling;
  return !!next && !!next.id && next.id.indexOf(row.id + ".") === 0;
}

// "+" on a row with children; a click shows or hides its direct children ("1.0" under "1",
// not "1.0.0"), and deeper rows keep their state.
function toggleChildren(row) {
  var cell = row.cells[0];
  var show = cell.textContent === "+";
  cell.textContent = show ? "-" : "+";
  var prefix = row.id + ".";
  for (var next = row.nextElementSibling; next && next.id && next.id.indexOf(prefix) === 0;
       next = next.nextElementSibling) {
    if (next.id.substring(prefix.length).indexOf(".") < 0) next.style.display = show ? "" : "none";
  }
}

function addRowHandlers() {
  var rows = document.getElementById("tbl").rows;
  for (var i = 0; i < rows.length; i++) {
    var row = rows[i];
    if (!row.id || !isExpandable(row)) continue;
    // A row marked already keeps its "+" or "-".
    if (row.cells[0].textContent === "") row.cells[0].textContent = "+";
    row.onclick = function () { toggleChildren(this); };
  }
}
