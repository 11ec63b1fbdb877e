// Browser cases of what a server may not do to the element's fetch: send too much (the max-bytes
// attribute, 64 MiB without it) or let the body stop coming; each ends in the message box with a
// retry. And nv view in a real browser: its page draws under the page's security policy, and the
// server ends by itself once the page is closed.

import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { join } from "node:path";

// A server on another port that answers as a hostile or broken one would.
async function startHostileServer() {
    const server = createServer((request, response) => {
        const headers = { "Access-Control-Allow-Origin": "*", "Content-Type": "application/octet-stream" };
        const block = Buffer.alloc(64 * 1024, 7);
        if (request.url === "/declared-large.nvd") {
            response.writeHead(200, { ...headers, "Content-Length": 5000 });
            response.end(Buffer.alloc(5000, 7));
        } else if (request.url === "/endless.nvd") {
            // No length: blocks until the client has had enough.
            response.writeHead(200, headers);
            const send = () => {
                while (!response.destroyed && response.write(block)) {
                    /* until the socket is full */
                }
                if (!response.destroyed) response.once("drain", send);
            };
            send();
        } else if (request.url === "/trickle.nvd") {
            // A start, then nothing; the connection stays open until the client leaves.
            response.writeHead(200, { ...headers, "Content-Length": 100000 });
            response.write(block.subarray(0, 100));
        } else {
            response.writeHead(404, headers);
            response.end();
        }
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    server.origin = `http://127.0.0.1:${server.address().port}`;
    return server;
}

// Starts nv view on a score without a browser and answers it with the address it prints.
async function startView(nv, bundle, score) {
    const view = spawn(nv, ["view", score, "--no-browser", "--port", "0", "--bundle", bundle], {
        stdio: ["ignore", "pipe", "inherit"],
    });
    view.ended = new Promise((resolve) => view.on("exit", (code) => resolve(code)));
    view.address = await new Promise((resolve, reject) => {
        let text = "";
        view.stdout.on("data", (chunk) => {
            text += chunk;
            const found = text.match(/http:\/\/127\.0\.0\.1:\d+\/view\.html/);
            if (found) resolve(found[0]);
        });
        view.ended.then((code) => reject(new Error(`nv view ended with ${code}`)));
        setTimeout(() => reject(new Error("nv view did not start")), 10000);
    });
    return view;
}

export async function fetchLimitCases({
    check,
    addViewers,
    message,
    closeMessage,
    waitRetryOffered,
    waitShown,
    assert,
    nv,
    bundle,
    examples,
}) {
    const hostile = await startHostileServer();
    const cases = [
        {
            what: "a declared length over max-bytes",
            path: "declared-large.nvd",
            maxBytes: "1000",
            expect: "is 5000 bytes, more than 1000",
        },
        {
            what: "a body growing past max-bytes",
            path: "endless.nvd",
            maxBytes: "300000",
            expect: "more than 300000 bytes",
        },
        { what: "a body growing past the default 64 MiB", path: "endless.nvd", expect: "more than 67108864 bytes" },
        { what: "a body that stops coming", path: "trickle.nvd", expect: "no data for 10 s" },
    ];
    for (const { what, path, maxBytes, expect } of cases) {
        await check(`fetch: ${what} ends in a message and a retry`, async (page) => {
            const params = { p1: `${hostile.origin}/${path}` };
            if (maxBytes) params["max-bytes"] = maxBytes;
            await addViewers(page, [params]);
            const text = await message(page);
            assert(text.includes(expect) && text.includes(path), `message: ${text}`);
            await closeMessage(page);
            await waitRetryOffered(page);
        });
    }

    // nv view: the page it makes shows the score with its security policy in force, and the
    // server, told by the page's event stream, ends after the page is closed.
    let view = null;
    let closedAt = 0;
    await check("nv view shows its score and ends after its page is closed", async (page, context) => {
        view = await startView(nv, bundle, join(examples, "piano_brace.nvd"));
        const policy = [];
        page.on("console", (line) => line.text().includes("Content Security Policy") && policy.push(line.text()));
        await page.goto(view.address);
        await waitShown(page);
        assert(policy.length === 0, `policy violations: ${policy.join("; ")}`);
        const other = await page.evaluate(async () => (await fetch("scores/choral_repeats.nvd")).status);
        assert(other === 404, `another score of the folder answered ${other}`);
        await context.close();
        closedAt = Date.now();
    });
    hostile.close();
    hostile.closeAllConnections();
    if (view) {
        await check("nv view ends by itself after its page went away", async () => {
            const timeout = new Promise((resolve) => setTimeout(() => resolve("still running"), 60000));
            const code = await Promise.race([view.ended, timeout]);
            if (code === "still running") view.kill();
            assert(code === 0, `nv view: ${code} ${(Date.now() - closedAt) / 1000} s after the page closed`);
            const waited = (Date.now() - closedAt) / 1000;
            assert(waited >= 20, `nv view ended ${waited} s after its page closed, before the lingering time`);
        });
    }
}
