// node search-page.mjs BUILD-FOLDER [--record-files | --under PATH] [--screenshot FILE]
// Opens the search page of a site built by make-test-site in a real Chromium, searches it
// the way a reader does and checks what it lists. With --record-files the site is the one
// make-test-site --record-files builds: its records lie in files the page loads, with a
// long letter whose text is cut. With --under the site's base address has that folder
// ("/blog/"): it is served below it, and its search page is opened from disk too, as the
// preview opens it. --screenshot saves the page with the results of a search as a PNG.
// Exits 1 with the reason on the first thing that is wrong, and gives up after a minute
// rather than hang.

import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { check, CheckFailure, isFolderPath, launchChromium, parseArguments, runCheck, serveFolder } from './browser.mjs';

const wholeRunLimit = 60_000;
const stepLimit = 10_000;

function sameList(actual, expected) {
  return JSON.stringify([...actual].sort()) === JSON.stringify([...expected].sort());
}

// The status line once it reads `status`, and the listed results.
async function resultsWhenStatusIs(page, status, what) {
  try {
    await page.waitForFunction(
      (expected) => document.querySelector('#site-search-status')?.textContent === expected,
      status,
      { timeout: stepLimit },
    );
  } catch {
    const shown = await page.locator('#site-search-status').textContent().catch(() => null);
    throw new CheckFailure(`${what}: the status should read ${JSON.stringify(status)}, it reads ${JSON.stringify(shown)}`);
  }
  return page.$$eval('#site-search-results > article.search-result', (articles) =>
    articles.map((article) => ({
      href: article.querySelector('a')?.getAttribute('href') ?? null,
      address: article.querySelector('a')?.href ?? null,
      title: article.querySelector('a > h2')?.textContent ?? null,
      excerpt: article.querySelector('a > p')?.textContent ?? null,
    })));
}

async function expectSearch(page, query, status, titles) {
  await page.locator('#site-search-input').fill(query);
  const results = await resultsWhenStatusIs(page, status, `searching for ${JSON.stringify(query)}`);
  const shown = results.map((result) => result.title);
  check(sameList(shown, titles),
    `searching for ${JSON.stringify(query)} should list ${JSON.stringify(titles)}, it lists ${JSON.stringify(shown)}`);
  return results;
}

async function checkSearchIndexFile(buildFolder) {
  const records = JSON.parse(await readFile(join(buildFolder, 'search-index.json'), 'utf8'));
  check(Array.isArray(records) && records.length === 5,
    `search-index.json should hold the 5 public entries, it holds ${Array.isArray(records) ? records.length : 'no list'}`);
}

// search-index.json lists the record files, which hold the 6 public entries between them.
async function checkRecordFiles(buildFolder) {
  const files = JSON.parse(await readFile(join(buildFolder, 'search-index.json'), 'utf8'));
  check(Array.isArray(files) && files.length >= 1 && files.every((file) => typeof file === 'string'),
    `search-index.json should list the record files, it holds ${JSON.stringify(files)}`);
  let count = 0;
  for (const file of files) count += JSON.parse(await readFile(join(buildFolder, file), 'utf8')).length;
  check(count === 6, `the record files should hold the 6 public entries, they hold ${count}`);
}

// Follows the first result to its entry, which must be the walk through Brackenholt.
async function followFirstResult(page, searchPage) {
  await page.locator('#site-search-results a').first().click();
  await page.waitForURL((url) => url.href.split('?')[0] !== searchPage, { timeout: stepLimit });
  const heading = await page.locator('h1').first().textContent({ timeout: stepLimit });
  check(heading?.includes('A walk through Brackenholt'),
    `the result should lead to its entry, it led to ${page.url()} headed ${JSON.stringify(heading)}`);
}

// `site` is the address the site is served at, ending in "/".
async function checkSearchPage(context, site, recordFiles, screenshot) {
  const page = await context.newPage();
  const scriptErrors = [];
  page.on('pageerror', (error) => scriptErrors.push(error.message));

  const searchPage = `${site}search/`;
  const response = await page.goto(searchPage, { timeout: stepLimit });
  check(response?.status() === 200, `${searchPage} answered ${response?.status()}`);
  const field = page.locator('#site-search-input');
  check(await field.evaluate((input) => document.activeElement === input), 'the search field should have the focus');

  // Typed key by key, as a reader would.
  await field.pressSequentially('zephyrine', { delay: 20 });
  const found = await resultsWhenStatusIs(page, '2 results', 'typing "zephyrine"');
  check(sameList(found.map((result) => result.title), ['Harbour lanterns at dusk', 'Notes on the Quillon orchard']),
    `typing "zephyrine" lists ${JSON.stringify(found.map((result) => result.title))}`);
  for (const { title, address } of found) {
    const answer = await page.request.get(address, { timeout: stepLimit });
    check(address.startsWith(site) && answer.status() === 200,
      `the result ${JSON.stringify(title)} should lead into the site at ${site}, it leads to ${address} (${answer.status()})`);
  }
  if (screenshot) await page.screenshot({ path: screenshot, fullPage: true });

  await expectSearch(page, '  ZEPHYRINE   Pomegranate ', '1 result', ['Notes on the Quillon orchard']);
  await expectSearch(page, 'ysolde', '2 results', ['Harbour lanterns at dusk', 'A walk through Brackenholt']);
  await expectSearch(page, 'xylophonic', '0 results', []);
  await expectSearch(page, 'quarantined', '0 results', []);
  await expectSearch(page, '   ', '', []);
  if (recordFiles) {
    // A word of the letter's body within its share of the text is found; one past it is not.
    await expectSearch(page, 'Marjoram', '1 result', ['A letter from the lighthouse']);
    await expectSearch(page, 'tarragon', '0 results', []);
  }

  // The address can carry the query, and a result leads to its entry.
  await page.goto(`${searchPage}?q=cobblestone`, { timeout: stepLimit });
  const linked = await resultsWhenStatusIs(page, '1 result', 'opening /search/?q=cobblestone');
  check(await field.inputValue() === 'cobblestone', 'the q parameter should fill the search field');
  check(linked[0].title === 'A walk through Brackenholt', `?q=cobblestone lists ${JSON.stringify(linked[0].title)}`);
  await followFirstResult(page, searchPage);

  check(scriptErrors.length === 0, `the page raised script errors: ${scriptErrors.join('; ')}`);
}

// The search page read from disk, as the preview shows it: a result leads to its entry's
// page in the same folder, not to the root of the file system.
async function checkSearchPageOnDisk(context, buildFolder) {
  const page = await context.newPage();
  const scriptErrors = [];
  page.on('pageerror', (error) => scriptErrors.push(error.message));
  const searchPage = pathToFileURL(join(buildFolder, 'search', 'index.html')).href;
  await page.goto(`${searchPage}?q=cobblestone`, { timeout: stepLimit });
  const linked = await resultsWhenStatusIs(page, '1 result', 'opening the search page from disk');
  const entryPage = pathToFileURL(join(buildFolder, 'brackenholt-walk', 'index.html')).href;
  check(linked[0].address === entryPage,
    `from disk the result should lead to ${entryPage}, it leads to ${linked[0].address}`);
  await followFirstResult(page, searchPage);
  check(scriptErrors.length === 0, `the page raised script errors from disk: ${scriptErrors.join('; ')}`);
}

async function main() {
  const options = parseArguments(process.argv.slice(2), { recordFiles: false, under: null, screenshot: null },
                                 { flags: ['--record-files'], valued: ['--under', '--screenshot'] });
  const folder = options?.under ?? null;
  if (!options || (options.recordFiles && folder !== null) || (folder !== null && !isFolderPath(folder))) {
    console.error('usage: node search-page.mjs BUILD-FOLDER [--record-files | --under /PATH/] [--screenshot FILE]');
    process.exit(2);
  }
  const { buildFolder, recordFiles, screenshot } = options;
  const under = options.under ?? '/';
  await (recordFiles ? checkRecordFiles(buildFolder) : checkSearchIndexFile(buildFolder));
  const server = await serveFolder(buildFolder, { under });
  const browser = await launchChromium();
  try {
    await checkSearchPage(browser.context, server.origin + under, recordFiles, screenshot);
    if (options.under !== null) await checkSearchPageOnDisk(browser.context, buildFolder);
  } finally {
    await browser.close();
    await server.close();
  }
}

runCheck('search page test', main, wholeRunLimit);
