// Fills a running site with boards of about 50 KB each through its own API
// (create, then one put from the program), and writes "ID KEY" lines.
//   node bench/site-fill.js PORT COUNT OUT-FILE RECORD-FILE
"use strict";
const fs = require("node:fs");
const http = require("node:http");

const [port, count, out, recordFile] = [
  Number(process.argv[2]),
  Number(process.argv[3]),
  process.argv[4],
  process.argv[5]
];
const agent = new http.Agent({ keepAlive: true, maxSockets: 16 });
const body = `{"src":"pc","data":${fs.readFileSync(recordFile, "utf8")}}`;

function call(method, path, headers, payload) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: "127.0.0.1", port, path, method, headers, agent }, (res) => {
      let text = "";
      res.setEncoding("utf8");
      res.on("data", (d) => (text += d));
      res.on("end", () =>
        res.statusCode < 300
          ? resolve(JSON.parse(text))
          : reject(new Error(`${res.statusCode} ${text}`))
      );
    });
    req.on("error", reject);
    if (payload) req.write(payload);
    req.end();
  });
}

(async () => {
  const lines = [];
  let next = 0;
  const worker = async () => {
    while (next < count) {
      next++;
      const { id, key } = await call("POST", "/vik/board", {});
      await call(
        "PUT",
        `/vik/board/${id}`,
        { "X-Key": key, "Content-Type": "application/json" },
        body
      );
      lines.push(`${id} ${key}`);
    }
  };
  await Promise.all(Array.from({ length: 16 }, worker));
  fs.writeFileSync(out, lines.join("\n") + "\n");
  agent.destroy();
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
