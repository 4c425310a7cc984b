// node long-words.mjs SITES-FOLDER [--screenshots FOLDER]
// Opens, in a real Chromium, every page of the sites that make-test-site --long-words built
// into SITES-FOLDER, one project per theme (THEME.loomwright/Build), on a phone 375 px wide
// and a window 1280 px wide. Their texts hold words of 45 and 85 letters: no text may reach
// past the screen's edges or be cut off by the box holding it, unless a box that scrolls
// holds it, and the wide code and table still scroll in boxes that fit the screen. With
// --screenshots, the home page's lead card and an entry's title and details on the phone
// are saved there for each theme. Exits 1 naming every text that overflows, and gives up
// after four minutes rather than hang.

import { readdir } from 'node:fs/promises';
import { join, relative, sep } from 'node:path';

import { check, launchChromium, parseArguments, runCheck, serveFolder } from './browser.mjs';

const wholeRunLimit = 240_000;
const stepLimit = 15_000;
const themes = ['alto', 'collections', 'headline', 'issues', 'journal', 'research'];
const widths = [375, 1280];
// The first of these on a theme's home page is its lead card.
const leadCards = ['.lead-story', '.headline-card.lead', '.journal-latest', '.alto-feature', '.research-row'];
// The newest post, titled by one 85-letter word, and the one with wide code and a table.
const newestEntry = '/post-1/';
const entryWithCode = '/post-3/';
// How many overflowing texts a failure lists at most.
const reportedProblems = 40;

// Every page of a build as the path a browser asks for ("/", "/post-1/", "/404.html").
async function pagePaths(buildFolder) {
  const paths = [];
  for (const entry of await readdir(buildFolder, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile() || !entry.name.endsWith('.html')) continue;
    const path = '/' + relative(buildFolder, join(entry.parentPath ?? entry.path, entry.name)).split(sep).join('/');
    paths.push(path.endsWith('/index.html') ? path.slice(0, -'index.html'.length) : path);
  }
  return paths.sort();
}

// Runs in the page: every piece of text drawn on it that reaches past the screen's edges or
// past the padding box of an ancestor that clips it, without a scrolling box between, in
// each direction on its own. The body, which hides what runs off a phone's screen, counts
// as the screen.
function textsOutsideTheirBoxes() {
  const screenWidth = document.documentElement.clientWidth;
  const tolerance = 0.5;
  const scrolls = (value) => value === 'auto' || value === 'scroll';
  const clips = (value) => value === 'hidden' || value === 'clip';
  const describe = (element) => element.tagName.toLowerCase() +
    (element.className && typeof element.className === 'string' ? '.' + element.className.trim().split(/\s+/).join('.') : '');
  const problems = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!node.data.trim() || !element || element.closest('script,style,noscript,template')) continue;
    if (!element.checkVisibility({ visibilityProperty: true })) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    const rects = [...range.getClientRects()].filter((rect) => rect.width > 0 && rect.height > 0);
    if (rects.length === 0) continue;
    // The nearest scrolling box in each direction, and the clipping boxes nearer than it.
    const held = { x: false, y: false };
    const clippers = { x: [], y: [] };
    for (let box = element; box && box !== document.body; box = box.parentElement) {
      const style = getComputedStyle(box);
      for (const [axis, value] of [['x', style.overflowX], ['y', style.overflowY]]) {
        if (held[axis]) continue;
        if (scrolls(value)) held[axis] = true;
        else if (clips(value)) clippers[axis].push(box);
      }
    }
    const text = node.data.trim().slice(0, 48);
    const named = element.className ? null : element.parentElement?.closest('[class]');
    const owner = describe(element) + (named ? ` in ${describe(named)}` : '');
    for (const rect of rects) {
      if (!held.x && (rect.left < -tolerance || rect.right > screenWidth + tolerance)) {
        problems.push(`"${text}" in ${owner} reaches past the screen (${Math.round(rect.left)} to ${Math.round(rect.right)} of ${screenWidth} px)`);
        break;
      }
      const clipper = [...clippers.x.map((box) => ['x', box]), ...clippers.y.map((box) => ['y', box])].find(([axis, box]) => {
        const outer = box.getBoundingClientRect();
        const left = outer.left + box.clientLeft;
        const top = outer.top + box.clientTop;
        return axis === 'x'
          ? rect.left < left - tolerance || rect.right > left + box.clientWidth + tolerance
          : rect.top < top - tolerance || rect.bottom > top + box.clientHeight + tolerance;
      });
      if (clipper) {
        problems.push(`"${text}" in ${owner} is cut off by ${describe(clipper[1])}`);
        break;
      }
    }
  }
  return problems;
}

// Runs in the page: what is wrong with the entry's wide code and table, which must scroll
// in boxes of their own that fit the screen.
function wideBoxProblems() {
  const screenWidth = document.documentElement.clientWidth;
  const problems = [];
  for (const selector of ['.content pre', '.content table']) {
    const box = document.querySelector(selector);
    if (!box) {
      problems.push(`there is no ${selector}`);
      continue;
    }
    const rect = box.getBoundingClientRect();
    if (box.scrollWidth <= box.clientWidth) problems.push(`${selector} is not wider than its box`);
    if (!['auto', 'scroll'].includes(getComputedStyle(box).overflowX)) problems.push(`${selector} does not scroll`);
    if (rect.left < 0 || rect.right > screenWidth + 0.5) problems.push(`${selector} reaches past the screen`);
  }
  return problems;
}

async function screenshot(page, selector, path, what) {
  const element = page.locator(selector).first();
  check(await element.count() === 1, `${what}: there is no ${selector}`);
  await element.screenshot({ path, timeout: stepLimit });
}

async function checkTheme(context, sitesFolder, theme, screenshots, problems) {
  const buildFolder = join(sitesFolder, `${theme}.loomwright`, 'Build');
  const paths = await pagePaths(buildFolder);
  check(paths.includes('/') && paths.includes(newestEntry) && paths.includes(entryWithCode),
    `the ${theme} site lacks its home page or entries: ${paths.join(', ')}`);
  const server = await serveFolder(buildFolder);
  try {
    for (const width of widths) {
      const page = await context.newPage();
      await page.setViewportSize({ width, height: 900 });
      for (const path of paths) {
        const response = await page.goto(server.origin + path, { timeout: stepLimit, waitUntil: 'load' });
        check(response?.status() === 200, `${theme} ${path} answered ${response?.status()}`);
        await page.evaluate(() => document.fonts.ready);
        for (const problem of await page.evaluate(textsOutsideTheirBoxes))
          problems.push(`${theme}, ${width} px, ${path}: ${problem}`);
        if (path === entryWithCode) {
          for (const problem of await page.evaluate(wideBoxProblems))
            problems.push(`${theme}, ${width} px, ${path}: ${problem}`);
        }
        if (!screenshots || width !== 375) continue;
        if (path === '/') {
          const lead = await page.evaluate((selectors) => selectors.find((selector) => document.querySelector(selector)), leadCards);
          check(lead, `${theme}: the home page has no lead card`);
          await screenshot(page, lead, join(screenshots, `long-words-${theme}-lead-card.png`), `${theme} home`);
        }
        if (path === newestEntry)
          await screenshot(page, '.article-header', join(screenshots, `long-words-${theme}-entry-details.png`), `${theme} ${path}`);
      }
      await page.close();
    }
  } finally {
    await server.close();
  }
}

async function main() {
  const options = parseArguments(process.argv.slice(2), { screenshots: null }, { valued: ['--screenshots'] });
  if (!options) {
    console.error('usage: node long-words.mjs SITES-FOLDER [--screenshots FOLDER]');
    process.exit(2);
  }
  const browser = await launchChromium();
  // The pages name a web-font service: nothing leaves this machine, and the fallback fonts
  // stand in at once.
  await browser.context.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => route.abort());
  const problems = [];
  try {
    for (const theme of themes)
      await checkTheme(browser.context, options.buildFolder, theme, options.screenshots, problems);
  } finally {
    await browser.close();
  }
  check(problems.length === 0, `${problems.length} texts do not fit their boxes:\n  ` +
    problems.slice(0, reportedProblems).join('\n  ') +
    (problems.length > reportedProblems ? `\n  and ${problems.length - reportedProblems} more` : ''));
}

runCheck('long words test', main, wholeRunLimit);
