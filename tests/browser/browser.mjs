// What the browser programs share: a static file server for a built site, Debian's Chromium
// started headless through playwright-core, and how a program checks and reports.

import { createReadStream } from 'node:fs';
import { mkdtemp, rm, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve, sep } from 'node:path';

import { chromium } from 'playwright-core';

export const chromiumPath = '/usr/bin/chromium';

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.xml': 'application/xml; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.webp': 'image/webp',
  '.avif': 'image/avif',
  '.gif': 'image/gif',
  '.ico': 'image/x-icon',
};

// The file a request path names, or null when it leaves the folder or names nothing. A
// folder is answered with its index.html, as a static host does.
async function fileFor(root, requestPath) {
  let path;
  try {
    path = resolve(root, '.' + decodeURIComponent(requestPath));
  } catch {
    return null;
  }
  if (path !== root && !path.startsWith(root + sep)) return null;
  try {
    const info = await stat(path);
    if (info.isDirectory()) path = join(path, 'index.html');
    return (await stat(path)).isFile() ? path : null;
  } catch {
    return null;
  }
}

function answerWithFile(response, status, path) {
  response.writeHead(status, { 'content-type': contentTypes[extname(path).toLowerCase()] ?? 'application/octet-stream' });
  createReadStream(path).pipe(response);
}

// Serves `folder` on 127.0.0.1 at a free port. Resolves to { origin, close }. With `under`
// ("/blog/") the folder is served below that path, as a site published in a folder of its
// host. With `notFoundPage` a missing address is answered, as a static host answers it,
// with the folder's 404.html and the status 404; otherwise with a plain "not found".
export async function serveFolder(folder, { under = '/', notFoundPage = false } = {}) {
  const root = resolve(folder);
  const server = createServer(async (request, response) => {
    const requestPath = new URL(request.url, 'http://localhost').pathname;
    const path = requestPath.startsWith(under) ? await fileFor(root, '/' + requestPath.slice(under.length)) : null;
    if (path) {
      answerWithFile(response, 200, path);
      return;
    }
    if (notFoundPage) {
      answerWithFile(response, 404, join(root, '404.html'));
      return;
    }
    response.writeHead(404, { 'content-type': 'text/plain' });
    response.end('not found');
  });
  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(0, '127.0.0.1', done);
  });
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise((done) => {
      server.closeAllConnections();
      server.close(() => done());
    }),
  };
}

// Chromium, headless, with a profile of its own that close() removes. The switches keep
// it from reaching out to the network or needing a sandbox (tests run as root in CI).
// A check's arguments: the build folder, then options. `flags` are options alone, `valued`
// take the next argument; each is set in a copy of `defaults` under its name without the
// dashes, in camel case ("--record-files" sets recordFiles). Null when the arguments do not
// read so.
export function parseArguments(argv, defaults, { flags = [], valued = [] } = {}) {
  const options = { buildFolder: null, ...defaults };
  const name = (option) => option.slice(2).replace(/-(\w)/g, (_, letter) => letter.toUpperCase());
  for (let index = 0; index < argv.length; ++index) {
    const option = argv[index];
    if (flags.includes(option)) {
      options[name(option)] = true;
    } else if (valued.includes(option)) {
      const value = argv[++index];
      if (value === undefined) return null;
      options[name(option)] = value;
    } else if (!option.startsWith('-') && options.buildFolder === null) {
      options.buildFolder = option;
    } else {
      return null;
    }
  }
  return options.buildFolder ? options : null;
}

// A check that failed: reported by its message alone, where anything else shows its stack.
export class CheckFailure extends Error {}

export function check(condition, message) {
  if (!condition) throw new CheckFailure(message);
}

// Runs a browser program's `main`: "NAME: passed", or the reason and exit status 1; after
// `limit` ms it gives up rather than hang.
export function runCheck(name, main, limit) {
  const watchdog = setTimeout(() => {
    console.error(`${name}: gave up after ${limit / 1000} s`);
    process.exit(1);
  }, limit);
  main().then(() => {
    clearTimeout(watchdog);
    console.log(`${name}: passed`);
  }).catch((error) => {
    console.error(`${name}: ${error instanceof CheckFailure ? error.message : error.stack ?? error}`);
    process.exit(1);
  });
}

// Whether a path names a folder from the site's root: "/" or "/blog/".
export function isFolderPath(path) {
  return path.startsWith('/') && path.endsWith('/');
}

export async function launchChromium() {
  const profile = await mkdtemp(join(tmpdir(), 'chromium-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-dev-shm-usage',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--disable-quic',
    ],
  });
  return {
    context,
    close: async () => {
      await context.close().catch(() => {});
      await rm(profile, { recursive: true, force: true });
    },
  };
}
