/// <reference types="vitest/config" />
import { execFileSync } from 'node:child_process';
import { fileURLToPath, URL } from 'node:url';
import vue from '@vitejs/plugin-vue';
import { defineConfig, type Plugin } from 'vite';

// The desktop host embeds Qt 6.4 WebEngine, which is Chromium 102: nothing newer may reach the bundle.
const browserTarget = ['es2022', 'chrome102'];

// @ionic/core declares no "sideEffects", so every component module reachable from @ionic/vue would
// stay in the bundle. Its component modules only register elements when their define function is
// called, so the ones the UI never uses can be dropped.
const ionicComponentModule = /[\\/]node_modules[\\/]@ionic[\\/]core[\\/]components[\\/]/;

// The typed wrappers of src/core/ are written from the core's contract files (the npm scripts do
// it too); writing them here keeps `vite` and `vitest` run directly from seeing stale ones.
function bridgeContract(): Plugin {
  const run = (): void => {
    execFileSync('python3', ['../tools/contract/generate_contract.py', '--ts', 'src/core/generated'], {
      cwd: fileURLToPath(new URL('.', import.meta.url)),
      stdio: 'inherit',
    });
  };
  return { name: 'bridge-contract', buildStart: run };
}

export default defineConfig({
  base: '/',
  plugins: [bridgeContract(), vue()],
  resolve: {
    alias: { '@': fileURLToPath(new URL('./src', import.meta.url)) },
  },
  define: {
    __VUE_I18N_FULL_INSTALL__: false,
    __VUE_I18N_LEGACY_API__: false,
    __INTLIFY_PROD_DEVTOOLS__: false,
  },
  // Given as one string: Vitest hands this option back to Vite, and merging would repeat array entries.
  oxc: { target: browserTarget.join(',') },
  build: {
    target: browserTarget,
    outDir: 'dist',
    emptyOutDir: true,
    // The polyfill would fetch() modules, which cannot reach the host's app:// scheme.
    modulePreload: { polyfill: false },
    rolldownOptions: {
      treeshake: {
        moduleSideEffects: [{ test: ionicComponentModule, sideEffects: false }],
      },
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
      },
    },
  },
  server: {
    port: 8100,
    strictPort: true,
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.ts'],
  },
});
