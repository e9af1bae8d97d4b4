// Runs each data script in a folder as a page's script element does, with a w that counts its
// calls, and prints a line per file: its name and the count, or its name, "error" and why.
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

let calls = 0;
const context = vm.createContext({ w: () => { calls++; } });
for (const name of fs.readdirSync(process.argv[2]).sort()) {
  calls = 0;
  try {
    new vm.Script(fs.readFileSync(path.join(process.argv[2], name), 'utf8'), { filename: name }).runInContext(context);
    console.log(name + ' ' + calls);
  } catch (e) {
    console.log(name + ' error ' + String(e.message).split('\n')[0]);
  }
}
