// Composes every shipped HTML template for every demo booking, merged and split, with
// the built trov-cli on the demo host and a fixed clock, and saves each as the editor
// saves it (UTF-8 .htm). Shared by the document checks.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const SOURCE = path.resolve(__dirname, '..', '..');
const BOOKINGS = ['K7TQ2M', 'G4RPX9', 'N8WD3L', 'B2HJ5V'];
const HTML_TEMPLATES = ['001', '002', '003', '004', '006', '701'];
const TRANSLATIONS = ['TW', 'EN'];
const NOW = '2026-03-01T09:00:00';

// Exit code that ctest reads as "skipped" (SKIP_RETURN_CODE).
const SKIP = 77;

function skip(why) {
  console.log('SKIPPED: ' + why);
  process.exit(SKIP);
}

function buildFolder() {
  const i = process.argv.indexOf('--build');
  return path.resolve(i > 0 ? process.argv[i + 1] : path.join(SOURCE, 'build'));
}

function programFolder(build, translation, root) {
  const folder = path.join(root, 'program-' + translation);
  fs.cpSync(path.join(build, 'program', 'Data'), path.join(folder, 'Data'), { recursive: true });
  for (const name of ['ct.ini', 'cs.ini', 'en.ini', 'logo.png']) {
    const from = path.join(build, 'program', name);
    if (fs.existsSync(from)) fs.copyFileSync(from, path.join(folder, name));
  }
  const settings = fs.readFileSync(path.join(SOURCE, 'data', 'Trov.ini'), 'utf8').replace(/^\uFEFF/, '');
  fs.writeFileSync(path.join(folder, 'Trov.ini'), settings.replace('Translation=TW', 'Translation=' + translation));
  return folder;
}

// Returns [{name, file, translation, template, locator, split}] in a fresh temporary folder.
function composeAll() {
  const build = buildFolder();
  const cli = path.join(build, 'program', 'trov-cli');
  if (!fs.existsSync(cli)) {
    console.error('trov-cli is not built at ' + cli);
    process.exit(1);
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'trov-documents-'));
  process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));
  const env = { ...process.env, QT_QPA_PLATFORM: 'offscreen', TZ: 'Asia/Taipei' };
  for (const k of ['TROV_HOST', 'TROV_HOST_PROFILE', 'TROV_HOST_USER', 'TROV_HOST_PASSWORD']) delete env[k];
  const outputs = [];
  for (const translation of TRANSLATIONS) {
    const folder = programFolder(build, translation, work);
    for (const locator of BOOKINGS) {
      for (const template of HTML_TEMPLATES) {
        for (const split of [false, true]) {
          const name = `${translation.toLowerCase()}-${locator.toLowerCase()}-${template}${split ? '-split' : ''}.htm`;
          const file = path.join(work, name);
          const args = ['compose', '--pnr', locator, '--template', template, '--folder', folder,
            '--host', path.join(SOURCE, 'demo', 'host'), '--now', NOW, '--out', file];
          if (split) args.push('--split');
          execFileSync(cli, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
          outputs.push({ name, file, translation, template, locator, split });
        }
      }
    }
  }
  return outputs;
}

// The installed npm packages of this folder (npm ci here, or scripts/setup.sh).
function requireTool(name) {
  try {
    return require(name);
  } catch (e) {
    skip(`npm package ${name} is not installed: run "npm ci" in ${__dirname} (scripts/setup.sh does)`);
  }
}

module.exports = { composeAll, requireTool, skip, SKIP, SOURCE };
