// node hostile-collection.mjs BUILD-FOLDER
// Opens, in a real Chromium, the collection pages of a site built by make-test-site
// --hostile, whose topic and author slugs and names are script payloads, and follows their
// pagination links. Every payload calls alert(): one dialog, one element the payload would
// make, or a pagination link that leads nowhere fails the test. Exits 1 with the reason on
// the first thing that is wrong, and gives up after a minute rather than hang.

import { check, launchChromium, runCheck, serveFolder } from './browser.mjs';

const wholeRunLimit = 60_000;
const stepLimit = 10_000;
// Long enough for a failed image load to fire its error handler.
const settleTime = 500;

// The slugs make-test-site --hostile gives its topic and author.
const collections = [
  { folder: 'topic', slug: 'x"><img src=x onerror=alert(1)>' },
  { folder: 'author', slug: "x'><svg onload=alert(2)>" },
];

// What the payloads would have made: their image with the source "x", an svg element.
async function payloadElements(page) {
  return page.evaluate(() => document.querySelectorAll('img[src="x"], svg, iframe').length);
}

async function openAndSettle(page, url, what, dialogs) {
  const response = await page.goto(url, { timeout: stepLimit, waitUntil: 'load' });
  check(response?.status() === 200, `${what} answered ${response?.status()}`);
  await page.waitForTimeout(settleTime);
  check(dialogs.length === 0, `${what} ran script of the payload: ${dialogs.join('; ')}`);
  check(await payloadElements(page) === 0, `${what} holds elements made by the payload`);
}

async function followLink(page, selector, expectedPath, what, dialogs) {
  const link = page.locator(selector);
  check(await link.count() === 1, `${what}: there should be one ${selector} link`);
  await Promise.all([page.waitForEvent('load', { timeout: stepLimit }), link.click({ timeout: stepLimit })]);
  await page.waitForTimeout(settleTime);
  // A folder's address may or may not name its index.html; both open the same page.
  const folderOf = (path) => path.replace(/index\.html$/, '');
  const path = decodeURIComponent(new URL(page.url()).pathname);
  check(folderOf(path) === folderOf(expectedPath), `${what} should lead to ${JSON.stringify(expectedPath)}, it led to ${JSON.stringify(path)}`);
  check(dialogs.length === 0, `${what} ran script of the payload: ${dialogs.join('; ')}`);
  check(await payloadElements(page) === 0, `${what} holds elements made by the payload`);
  check((await page.title()) !== '', `${what} has no title`);
}

async function checkCollection(context, origin, { folder, slug }) {
  const page = await context.newPage();
  const dialogs = [];
  page.on('dialog', (dialog) => {
    dialogs.push(`${dialog.type()} ${JSON.stringify(dialog.message())}`);
    dialog.dismiss().catch(() => {});
  });
  const scriptErrors = [];
  page.on('pageerror', (error) => scriptErrors.push(error.message));

  const base = `/${folder}/${slug}/`;
  await openAndSettle(page, `${origin}/${folder}/${encodeURIComponent(slug)}/`, base, dialogs);
  await followLink(page, 'nav.pagination a[rel="next"]', `${base}page/2/index.html`, `the next link of ${base}`, dialogs);
  await followLink(page, 'nav.pagination a[rel="prev"]', `${base}index.html`, `the previous link of ${base}page/2/`, dialogs);
  check(scriptErrors.length === 0, `${base} raised script errors: ${scriptErrors.join('; ')}`);
  await page.close();
}

async function main() {
  const buildFolder = process.argv[2];
  if (!buildFolder) {
    console.error('usage: node hostile-collection.mjs BUILD-FOLDER');
    process.exit(2);
  }
  const server = await serveFolder(buildFolder);
  const browser = await launchChromium();
  try {
    for (const collection of collections) await checkCollection(browser.context, server.origin, collection);
  } finally {
    await browser.close();
    await server.close();
  }
}

runCheck('hostile collection test', main, wholeRunLimit);
