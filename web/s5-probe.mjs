import { chromium } from "playwright-core";
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox", "--autoplay-policy=no-user-gesture-required"] });
const page = await browser.newPage();
console.log(await page.evaluate(async () => {
  const c = new AudioContext({ latencyHint: "interactive" });
  const out = [];
  const snap = (label) => { const t = c.getOutputTimestamp(); out.push(`${label}: state ${c.state} ct ${c.currentTime.toFixed(4)} now ${performance.now().toFixed(1)} ts.ct ${t.contextTime?.toFixed(4)} ts.pt ${t.performanceTime?.toFixed(1)} base ${c.baseLatency} out ${c.outputLatency} sr ${c.sampleRate}`); };
  snap("new");
  await c.resume();
  snap("resumed");
  for (let i = 0; i < 5; i++) { await new Promise(r => setTimeout(r, 30)); snap("t" + i); }
  return out.join("\n");
}));
await browser.close();
