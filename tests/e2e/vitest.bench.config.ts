// The benchmarks: run on request (`npx vitest run --config vitest.bench.config.ts`), never as
// part of the test run. They print figures and assert nothing about speed.
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['**/*.bench.ts'],
    exclude: ['node_modules/**'],
    testTimeout: 300_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
