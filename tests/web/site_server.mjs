// A static server of the page's site on 127.0.0.1 (a free port), for the tests: it serves
// the site folder and, under /extra/, the files a test names (images built by the build).
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const Types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm', '.ttf': 'font/ttf', '.bmp': 'image/bmp',
  '.png': 'image/png',
};

export function startServer(siteFolder, extra = {}) {
  const siteDir = path.resolve(siteFolder);
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let file;
    const name = decodeURIComponent(url.pathname);
    if (name.startsWith('/extra/')) file = extra[name.slice('/extra/'.length)] && path.resolve(extra[name.slice('/extra/'.length)]);
    else file = path.join(siteDir, path.normalize(name === '/' ? '/index.html' : name));
    if (!file || !file.startsWith('/') || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': Types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
}
