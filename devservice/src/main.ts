// Entry point: reads the settings, starts the service and stops it cleanly on SIGINT/SIGTERM.
import { configFromEnv } from "./config.js";
import { buildService } from "./app.js";

const config = configFromEnv();
const service = buildService(config);
const { port, collabPort } = await service.listen();
const collab = config.collabPort > 0 ? `ws://localhost:${collabPort}` : `ws://localhost:${port}${config.collabPath}`;
console.log(
  `devservice listening on http://localhost:${port} (collaboration ${collab}, data ${config.dataDir}${config.testMode ? ", test switch on" : ""})`,
);

let stopping = false;
for (const signal of ["SIGINT", "SIGTERM"] as const) {
  process.on(signal, () => {
    if (stopping) return;
    stopping = true;
    service.close().then(
      () => process.exit(0),
      (err: unknown) => {
        console.error("error while stopping:", err);
        process.exit(1);
      },
    );
  });
}
