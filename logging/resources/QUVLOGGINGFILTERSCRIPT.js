// The table filter of the filter pages. setFilterGrid(id, options) puts a row of controls
// above the table's first row, one per column: none for "none", a list of the column's values
// for "select" (its first entry, options.display_all_text, shows all; sorted when
// options.sort_select), a text box otherwise. The data rows (from the third row on) that do not
// match every control are hidden: a list matches its value exactly, a text box any part of the
// text, ignoring case.
function setFilterGrid(id, options) {
  options = options || {};
  var table = document.getElementById(id);
  if (!table || table.rows.length === 0) return;
  var columns = table.rows[0].cells.length;
  var filterRow = table.insertRow(0);
  var rows = Array.prototype.slice.call(table.rows, 2);
  var controls = [];
  // The cell texts of a column, read once, when a control first needs them.
  var texts = [];
  function columnTexts(c) {
    if (!texts[c]) {
      texts[c] = new Array(rows.length);
      for (var i = 0; i < rows.length; i++) {
        var cell = rows[i].cells[c];
        texts[c][i] = cell ? cell.textContent : "";
      }
    }
    return texts[c];
  }
  function apply() {
    var active = [];
    for (var c = 0; c < controls.length; c++) {
      var control = controls[c];
      if (!control || control.value === "") continue;
      var exact = control.tagName === "SELECT";
      active.push({ texts: exact ? columnTexts(c) : lowerTexts(c), value: exact ? control.value : control.value.toLowerCase(), exact: exact });
    }
    for (var i = 0; i < rows.length; i++) {
      var shown = true;
      for (var f = 0; f < active.length && shown; f++) {
        var text = active[f].texts[i];
        shown = active[f].exact ? text === active[f].value : text.indexOf(active[f].value) >= 0;
      }
      var display = shown ? "" : "none";
      if (rows[i].style.display !== display) rows[i].style.display = display;
    }
  }
  var lowered = [];
  function lowerTexts(c) {
    if (!lowered[c]) lowered[c] = columnTexts(c).map(function (t) { return t.toLowerCase(); });
    return lowered[c];
  }
  for (var c = 0; c < columns; c++) {
    var cell = filterRow.insertCell(-1);
    var kind = options["col_" + c];
    if (kind === "none") continue;
    var control;
    if (kind === "select") {
      control = document.createElement("select");
      var all = document.createElement("option");
      all.value = "";
      all.textContent = options.display_all_text || "";
      control.appendChild(all);
      var seen = Object.create(null), values = [];
      var column = columnTexts(c);
      for (var i = 0; i < column.length; i++) {
        if (column[i] !== "" && !seen[column[i]]) { seen[column[i]] = true; values.push(column[i]); }
      }
      if (options.sort_select) values.sort();
      for (var v = 0; v < values.length; v++) {
        var option = document.createElement("option");
        option.value = values[v];
        option.textContent = values[v];
        control.appendChild(option);
      }
      control.onchange = apply;
    } else {
      control = document.createElement("input");
      control.type = "text";
      control.oninput = apply;
    }
    control.className = "flt";
    controls[c] = control;
    cell.appendChild(control);
  }
}

// No control over the leading columns (the expand column, time stamp, ids, memory), a list
// over the level, text boxes over name, value and type.
function filterOptions() {
  var count = 0;
  var ids = ["tblHeaderDT", "tblHeaderPD", "tblHeaderMU", "tblHeaderTD", "tblHeaderLV"];
  for (var i = 0; i < ids.length; i++) {
    if (document.getElementById(ids[i])) count++;
  }
  var hasLevel = !!document.getElementById("tblHeaderLV");
  var options = {};
  var last = hasLevel ? count - 1 : count;
  for (var c = 0; c <= last; c++) options["col_" + c] = "none";
  if (hasLevel) {
    options["col_" + count] = "select";
    options.display_all_text = " [Show all] ";
    options.sort_select = true;
  }
  return options;
}
