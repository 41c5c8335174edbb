// zavik-bench's web line: the C workload on the player built for web browsers, in Debian's
// headless Chromium (puppeteer-core), one run. Prints "mips=<guest instructions a second>".
//   node web_bench.mjs --site DIR --modules DIR --image FILE --halt ADDRESS [--chromium PATH]
import { createRequire } from 'node:module';
import path from 'node:path';
import { startServer } from '../tests/web/site_server.mjs';

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const require = createRequire(path.join(path.resolve(args.modules), 'noop.js'));
const puppeteer = require('puppeteer-core');

const { server, url } = await startServer(args.site, { 'bench.bin': args.image });
const browser = await puppeteer.launch({
  executablePath: args.chromium || '/usr/bin/chromium', headless: 'new', args: ['--no-sandbox', '--disable-gpu'],
});
try {
  const page = await browser.newPage();
  await page.goto(`${url}?virtual`);
  await page.evaluate(() => window.zavikPage.ready);
  const ips = await page.evaluate((halt) => window.zavikPage.bench('/extra/bench.bin', halt), Number(args.halt));
  if (!(ips > 0)) throw new Error('the workload did not run to its end in the page');
  console.log(`mips=${(ips / 1e6).toFixed(1)}`);
} finally {
  await browser.close();
  await new Promise((r) => server.close(r));
}
