// The lint of the viewer's JavaScript (web/ and bench/web), run by `make check-format`: ESLint's
// recommended rules, with the globals of where each file runs. The element's modules run in the
// page; the synthesizer's processor in an AudioWorklet; the tests, benches and build helpers in
// Node, handing callbacks to Playwright that run in the page, so they see both.
import js from "@eslint/js";
import globals from "globals";

export default [
    { ignores: ["**/node_modules/**"] },
    js.configs.recommended,
    {
        files: ["**/*.js", "**/*.mjs"],
        languageOptions: { ecmaVersion: 2024, sourceType: "module" },
        rules: {
            // An unused catch binding or a leading argument kept for the signature's sake is fine.
            "no-unused-vars": ["error", { args: "after-used", caughtErrors: "none" }],
        },
    },
    { files: ["web/viewer/**/*.js"], languageOptions: { globals: { ...globals.browser } } },
    { files: ["web/synth/synth-processor.js"], languageOptions: { globals: { ...globals.audioWorklet } } },
    {
        files: ["**/*.mjs", "web/synth/no-vorbis.js", "web/eslint.config.js"],
        languageOptions: { globals: { ...globals.node, ...globals.browser } },
    },
];
