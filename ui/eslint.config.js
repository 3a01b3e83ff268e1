// Lint rules of the web UI. Formatting is Prettier's (npm run format:check), not ESLint's.
import js from "@eslint/js";
import importPlugin from "eslint-plugin-import";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

// The screens; each may use the shared screen parts but no other screen.
const SCREENS = ["firstSession", "mood", "onboarding", "pss4", "soul"];

// Which way the UI's folders depend: the app wires the screens and the player; the player draws
// with the scene; the scene, the catalogue and lib/ are the ground and import none of them.
const zones = [
  {
    target: "./src/scene/*.ts",
    from: ["./src/player", "./src/screens", "./src/app"],
    message: "The scene takes its own state type (scene/types.ts) and knows nothing of the player.",
  },
  {
    target: ["./src/lib", "./src/catalogue", "./src/api"],
    from: ["./src/player", "./src/scene", "./src/screens", "./src/app", "./src/hooks"],
    message: "Ground modules import no feature.",
  },
  {
    target: ["./src/player", "./src/scene", "./src/screens", "./src/hooks"],
    from: "./src/app",
    message: "Only main.tsx mounts the app.",
  },
  ...SCREENS.map((screen) => ({
    target: `./src/screens/${screen}`,
    from: "./src/screens",
    except: [`./${screen}`, "./shared"],
    message: "Screens never import each other; shared parts live in screens/shared.",
  })),
  {
    target: "./src/screens/shared",
    from: "./src/screens",
    except: ["./shared"],
    message: "The shared screen parts import no screen.",
  },
];

export default tseslint.config(
  { ignores: ["dist/", "build/", "node_modules/"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks, import: importPlugin },
    settings: {
      "import/resolver": { node: { extensions: [".ts", ".tsx", ".js", ".mjs"] } },
    },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "import/no-restricted-paths": ["error", { zones }],
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_", caughtErrorsIgnorePattern: "^_" },
      ],
    },
  },
  {
    // Node scripts; the callbacks they hand to the page run in the browser.
    files: ["**/*.mjs"],
    languageOptions: {
      globals: {
        process: "readonly",
        console: "readonly",
        URL: "readonly",
        setTimeout: "readonly",
        window: "readonly",
        document: "readonly",
      },
    },
  },
);
