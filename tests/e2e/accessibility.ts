// The accessibility check of the browser tests: axe-core runs on every screen a page of the app
// shows (each time the document's page-ready mark changes, once the page transition is over) and
// on the overlays a test names (checkAccessibility). Serious and critical violations fail the test
// in expectAccessible, which every test calls on each of its app pages before it ends.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import type { Page } from 'playwright-core';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

/** Impacts that fail a test; moderate and minor ones are left to review. */
const failingImpacts = new Set(['serious', 'critical']);

export interface AccessibilityViolation {
  /** The screen (page-ready mark) or overlay the check ran on. */
  screen: string;
  rule: string;
  impact: string;
  help: string;
  targets: string[];
}

interface PageChecks {
  violations: AccessibilityViolation[];
  screens: string[];
}

const checked = new WeakMap<Page, PageChecks>();

/** Runs in the page: axe on each new screen, one run at a time, each reported to the test. */
function watchScreens(settleMs: number): void {
  type Report = (screen: string, violations: unknown[]) => Promise<void>;
  type Axe = { run(context: Document, options: object): Promise<{ violations: unknown[] }> };
  const page = window as unknown as {
    axe: Axe;
    corvexaAccessibilityReport: Report;
    corvexaCheckAccessibility?: (screen: string) => Promise<void>;
    corvexaAccessibilityIdle?: () => Promise<void>;
  };
  let queue: Promise<void> = Promise.resolve();
  const check = (screen: string): Promise<void> => {
    queue = queue.then(async () => {
      // Colours are judged at rest: overlays and pages that are still fading in are waited for
      // (endless animations, such as spinners, are not; nothing waits longer than 2 seconds).
      const settle = async () => {
        const running = document
          .getAnimations()
          .filter((animation) => animation.effect?.getComputedTiming().endTime !== Infinity)
          .map((animation) => animation.finished.catch(() => undefined));
        await Promise.race([Promise.all(running), new Promise((done) => setTimeout(done, 2000))]);
      };
      await settle();
      let result = await page.axe.run(document, { resultTypes: ['violations'] });
      // A contrast failure can be a frame caught mid-change (a backdrop fading out over a sheet
      // that just opened, before its animation is registered): it counts only if it is still
      // there once the page has been still for a moment.
      const contrast = (violations: unknown[]) =>
        violations.some((violation) => (violation as { id?: string }).id === 'color-contrast');
      if (contrast(result.violations)) {
        await new Promise((done) => setTimeout(done, 600));
        await settle();
        result = await page.axe.run(document, { resultTypes: ['violations'] });
      }
      await page.corvexaAccessibilityReport(screen, result.violations);
    });
    return queue.catch(() => undefined);
  };
  page.corvexaCheckAccessibility = check;
  page.corvexaAccessibilityIdle = () => queue.catch(() => undefined);
  let timer: ReturnType<typeof setTimeout> | undefined;
  const onMark = () => {
    clearTimeout(timer);
    const screen = document.documentElement.dataset.pageReady;
    if (screen) {
      timer = setTimeout(() => void check(screen), settleMs);
    }
  };
  const start = () => {
    new MutationObserver(onMark).observe(document.documentElement, { attributes: true, attributeFilter: ['data-page-ready'] });
    onMark();
  };
  if (document.documentElement) {
    start();
  } else {
    document.addEventListener('DOMContentLoaded', start, { once: true });
  }
}

/** Checks every screen the page shows from now on (call before the page's first goto). */
export async function watchAccessibility(page: Page, settleMs = 700): Promise<void> {
  const checks: PageChecks = { violations: [], screens: [] };
  checked.set(page, checks);
  await page.exposeFunction(
    'corvexaAccessibilityReport',
    (screen: string, violations: { id: string; impact?: string; help: string; nodes: { target: unknown[] }[] }[]) => {
      checks.screens.push(screen);
      for (const violation of violations) {
        if (violation.impact && failingImpacts.has(violation.impact)) {
          checks.violations.push({
            screen,
            rule: violation.id,
            impact: violation.impact,
            help: violation.help,
            targets: violation.nodes.map((node) => node.target.map(String).join(' ')),
          });
        }
      }
    },
  );
  await page.addInitScript(axeSource);
  await page.addInitScript(watchScreens, settleMs);
}

/** Checks what the page shows now, under a name of the test's choosing (an open menu, a sheet). */
export async function checkAccessibility(page: Page, screen: string): Promise<void> {
  await page.evaluate(
    (name) => (window as unknown as { corvexaCheckAccessibility(name: string): Promise<void> }).corvexaCheckAccessibility(name),
    screen,
  );
}

/** The screens checked so far on the page. */
export function checkedScreens(page: Page): string[] {
  return [...(checked.get(page)?.screens ?? [])];
}

/** Waits for the checks under way, then fails with every serious or critical violation found. */
export async function expectAccessible(page: Page): Promise<void> {
  const checks = checked.get(page);
  if (!checks) {
    throw new Error('the page is not watched: open it with openAppPage');
  }
  if (!page.isClosed()) {
    // A screen shown just now is checked once its transition settled; then the queue drains.
    await page.waitForTimeout(800);
    await page
      .evaluate(() => (window as unknown as { corvexaAccessibilityIdle?: () => Promise<void> }).corvexaAccessibilityIdle?.())
      .catch(() => undefined);
  }
  if (checks.violations.length > 0) {
    const lines = checks.violations.map(
      (violation) => `${violation.screen}: ${violation.rule} (${violation.impact}) ${violation.help}\n    ${violation.targets.join('\n    ')}`,
    );
    checks.violations.length = 0;
    throw new Error(`accessibility violations:\n${lines.join('\n')}`);
  }
}
