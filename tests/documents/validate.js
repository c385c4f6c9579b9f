// The W3C Nu validator on every saved itinerary. Errors are sorted by where they come
// from: what the templates and band builders write must be clean; what the saved file's
// shell writes around them (head, doctype, the editor's wrapper and page rulers, the
// style blocks that each band copy carries into the body) is counted apart and listed.
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { composeAll, skip } = require('./compose');

const jar = path.join(__dirname, 'node_modules', 'vnu-jar', 'build', 'dist', 'vnu.jar');
if (!fs.existsSync(jar)) skip(`vnu-jar is not installed: run "npm ci" in ${__dirname} (scripts/setup.sh does)`);
const javaProbe = spawnSync('java', ['-version'], { encoding: 'utf8' });
if (javaProbe.error || javaProbe.status !== 0) skip('java cannot start (Debian package default-jre-headless)');

// Errors that may be listed apart instead of failing, each with the pattern that
// recognises it: none now that the saved file is a whole document of its own.
const SHELL_KINDS = [];

function kindOf(message) {
  for (const [kind, pattern] of SHELL_KINDS) if (pattern.test(message)) return kind;
  return null;
}

const outputs = composeAll();
const run = spawnSync('java', ['-Xss8m', '-jar', jar, '--format', 'json', '--exit-zero-always',
  ...outputs.map((o) => o.file)], { encoding: 'utf8', maxBuffer: 512 * 1024 * 1024 });
if (run.error) throw run.error;
let report;
try {
  report = JSON.parse(run.stderr || run.stdout);
} catch (e) {
  console.error('the validator gave no report:\n' + run.stdout + run.stderr);
  process.exit(1);
}

const shell = new Map();
const own = [];
for (const m of report.messages) {
  if (m.type !== 'error' && m.type !== 'non-document-error') continue;
  const kind = m.type === 'error' ? kindOf(m.message) : null;
  if (kind) {
    shell.set(kind, (shell.get(kind) || 0) + 1);
  } else {
    own.push(m);
  }
}

console.log(`validated ${outputs.length} saved itineraries`);
for (const [kind, count] of shell) console.log(`  expected until the saved file is a whole document: ${count} × ${kind}`);
if (own.length) {
  const seen = new Map();
  for (const m of own) {
    const key = `${path.basename(m.url || '')}: ${m.message}`;
    if (!seen.has(m.message)) seen.set(m.message, { first: key, extract: m.extract, count: 0 });
    seen.get(m.message).count++;
  }
  for (const [message, s] of seen) console.log(`ERROR ×${s.count}: ${s.first}\n    ${(s.extract || '').replace(/\s+/g, ' ')}`);
  console.log(`${own.length} errors in what the templates write`);
  process.exit(1);
}
console.log('0 errors in what the templates write');
