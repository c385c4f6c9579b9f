// The saved itineraries in Debian's Chromium: axe-core finds no critical or serious
// accessibility violation, and at a phone's width (390 px) nothing scrolls sideways and
// no visible text is smaller than 12 px.
//     node browser.js --build BUILD [--only axe|phone]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { composeAll, requireTool, skip } = require('./compose');

const CHROMIUM = '/usr/bin/chromium';
// As a phone shows a page: a mobile viewport, so that a page without its own viewport
// settings is laid out 980 px wide and shrunk, as phone browsers do.
const PHONE = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };
const SMALLEST_TEXT_PX = 12;
// Violations of the saved file's shell rather than of the templates, counted apart until
// the saved file is a whole document.
const SHELL_RULES = {};
const shellCounts = new Map();

const puppeteer = requireTool('puppeteer-core');
const axeSource = fs.readFileSync(require.resolve(requireTool('axe-core') && 'axe-core/axe.min.js'), 'utf8');
if (!fs.existsSync(CHROMIUM)) skip(`${CHROMIUM} is missing (Debian package chromium)`);

const only = process.argv.includes('--only') ? process.argv[process.argv.indexOf('--only') + 1] : null;

// What a phone shows of the page: its widths and the smallest visible text.
function phoneMeasure(smallest) {
  const small = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (!n.textContent.replace(/[\s\u00a0]/g, '')) continue;
    const el = n.parentElement;
    const range = document.createRange();
    range.selectNodeContents(n);
    const box = range.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) continue;
    const style = getComputedStyle(el);
    if (style.visibility === 'hidden') continue;
    const size = parseFloat(style.fontSize);
    if (size < smallest) small.push(`${size.toFixed(1)}px "${n.textContent.trim().slice(0, 30)}" in <${el.tagName.toLowerCase()} class="${el.className}">`);
  }
  return { scrollWidth: document.documentElement.scrollWidth, viewport: window.innerWidth, small };
}

async function checkOne(browser, output) {
  const page = await browser.newPage();
  const faults = [];
  try {
    await page.setViewport(PHONE);
    await page.goto('file://' + output.file, { waitUntil: 'load' });
    if (only !== 'axe') {
      const m = await page.evaluate(phoneMeasure, SMALLEST_TEXT_PX);
      if (m.viewport !== PHONE.width) faults.push(`laid out ${m.viewport} px wide, not at the phone's ${PHONE.width} px`);
      if (m.scrollWidth > m.viewport) faults.push(`scrolls sideways at ${m.viewport} px: ${m.scrollWidth} px wide`);
      for (const s of m.small.slice(0, 5)) faults.push(`text below ${SMALLEST_TEXT_PX} px: ${s}`);
      if (m.small.length > 5) faults.push(`... and ${m.small.length - 5} more small texts`);
    }
    if (only !== 'phone') {
      await page.evaluate(axeSource);
      const result = await page.evaluate(() => axe.run(document, { resultTypes: ['violations'] }));
      for (const v of result.violations) {
        if (v.impact !== 'critical' && v.impact !== 'serious') continue;
        if (SHELL_RULES[v.id]) {
          shellCounts.set(v.id, (shellCounts.get(v.id) || 0) + 1);
          continue;
        }
        faults.push(`axe ${v.impact} ${v.id}: ${v.help} (${v.nodes.length}×, e.g. ${v.nodes[0].html.slice(0, 100)})`);
      }
    }
  } finally {
    await page.close();
  }
  return faults;
}

async function main() {
  const outputs = composeAll();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'trov-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  let browser;
  try {
    browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args, userDataDir: profile });
  } catch (e) {
    fs.rmSync(profile, { recursive: true, force: true });
    skip(`chromium cannot start: ${e.message.split('\n')[0]}`);
  }
  let failed = 0;
  try {
    const queue = outputs.slice();
    const workers = Array.from({ length: 4 }, async () => {
      for (let o = queue.shift(); o; o = queue.shift()) {
        const faults = await checkOne(browser, o);
        if (faults.length) {
          failed++;
          console.log(`${o.name}:\n  ` + faults.join('\n  '));
        }
      }
    });
    await Promise.all(workers);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  for (const [id, count] of shellCounts) console.log(`  expected until the saved file is a whole document: ${count} × ${id} (${SHELL_RULES[id]})`);
  const what = only === 'axe' ? 'axe' : only === 'phone' ? 'phone width' : 'axe and phone width';
  console.log(`${what}: ${outputs.length - failed} of ${outputs.length} itineraries pass`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
