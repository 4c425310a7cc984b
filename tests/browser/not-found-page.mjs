// node not-found-page.mjs BUILD-FOLDER [--under PATH] [--screenshot FILE]
// Serves a site built by make-test-site as a static host does, a missing address answered
// with its 404.html and the status 404, and opens in a real Chromium an address deep in the
// site that names nothing, where a stale link lands after a move. The page must come
// styled, load everything it asks for from the site, and every link on it must lead to a
// file of the site. With --under the site's base address has that folder ("/blog/") and it
// is served below it. --screenshot saves the page as a PNG. Exits 1 with the reason on the
// first thing that is wrong, and gives up after a minute rather than hang.

import { check, isFolderPath, launchChromium, parseArguments, runCheck, serveFolder } from './browser.mjs';

const wholeRunLimit = 60_000;
const stepLimit = 10_000;
const missingAddress = '2019/05/old-post/';

// Every address the page loads or links to: links, stylesheets, icons, images, scripts.
async function addressesOn(page) {
  return page.evaluate(() => [
    ...Array.from(document.querySelectorAll('a[href], link[href]'), (element) => element.href),
    ...Array.from(document.querySelectorAll('img[src], script[src]'), (element) => element.src),
  ]);
}

// `site` is the address the site is served at, ending in "/".
async function checkNotFoundPage(context, site, screenshot) {
  const page = await context.newPage();
  const scriptErrors = [];
  const failedLoads = [];
  page.on('pageerror', (error) => scriptErrors.push(error.message));
  const missing = site + missingAddress;
  // What the page itself asks of the site; other hosts (a web-font service) are not reached
  // here, and the browser's own question for an icon is none of the page's.
  const ownRequest = (url) => url !== missing && url.startsWith(site) && new URL(url).pathname !== '/favicon.ico';
  page.on('response', (response) => {
    if (ownRequest(response.url()) && response.status() !== 200)
      failedLoads.push(`${response.url()} (${response.status()})`);
  });
  page.on('requestfailed', (request) => {
    if (ownRequest(request.url())) failedLoads.push(`${request.url()} (${request.failure()?.errorText})`);
  });

  const response = await page.goto(missing, { timeout: stepLimit, waitUntil: 'load' });
  check(response?.status() === 404, `${missing} answered ${response?.status()}, not 404`);
  check(await page.title() === 'Page not found', `${missing} shows ${JSON.stringify(await page.title())}`);
  check(failedLoads.length === 0, `the page could not load: ${failedLoads.join(', ')}`);

  const styled = await page.evaluate((stylesheet) => Array.from(document.styleSheets).some(
    (sheet) => sheet.href === stylesheet && sheet.cssRules.length > 0), `${site}assets/site.css`);
  check(styled, `the page is not styled by ${site}assets/site.css`);

  const ownAddresses = (await addressesOn(page)).filter((address) => new URL(address).origin === new URL(site).origin);
  check(ownAddresses.length >= 5, `the page should link into the site, it links to ${JSON.stringify(ownAddresses)}`);
  for (const address of ownAddresses) {
    const answer = await page.request.get(address, { timeout: stepLimit });
    check(address.startsWith(site) && answer.status() === 200,
      `${address} should be a file of the site at ${site}, it answered ${answer.status()}`);
  }
  if (screenshot) await page.screenshot({ path: screenshot, fullPage: true });

  // The page's own way out leads home.
  await Promise.all([page.waitForEvent('load', { timeout: stepLimit }),
    page.locator('.lede a').click({ timeout: stepLimit })]);
  check(page.url().startsWith(site) && await page.title() !== 'Page not found',
    `"Return to" should lead to the home page, it led to ${page.url()} titled ${JSON.stringify(await page.title())}`);
  check(scriptErrors.length === 0, `the page raised script errors: ${scriptErrors.join('; ')}`);
}

async function main() {
  const options = parseArguments(process.argv.slice(2), { under: '/', screenshot: null },
                                 { valued: ['--under', '--screenshot'] });
  if (!options || !isFolderPath(options.under)) {
    console.error('usage: node not-found-page.mjs BUILD-FOLDER [--under /PATH/] [--screenshot FILE]');
    process.exit(2);
  }
  const server = await serveFolder(options.buildFolder, { under: options.under, notFoundPage: true });
  const browser = await launchChromium();
  try {
    await checkNotFoundPage(browser.context, server.origin + options.under, options.screenshot);
  } finally {
    await browser.close();
    await server.close();
  }
}

runCheck('not-found page test', main, wholeRunLimit);
