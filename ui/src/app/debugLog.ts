// The debug log: numbered console entries with the caller's origin, mirrored into the debug console
// panel. A production build writes nothing anywhere.
import { reactive, ref } from 'vue';

export interface DebugConsoleEntry {
  heading: string;
  label: string;
  value: string;
}

const originPrefix = `${' '.repeat(16)}=> corvexa log: `;

export const debugState = reactive({
  productionBuild: true,
  /** stored_settings_enableDebugMode: prints away from localhost and shows the debug console. */
  debugMode: false,
});

/** The debug console's entries; emptied before each navigation. */
export const debugConsoleEntries = ref<DebugConsoleEntry[]>([]);

let logCounter = 0;

/** The origin text of one stack frame ("    at fn (http://host/assets/app.js:12:5)"). */
export function originOf(frame: string | undefined): string {
  if (frame === undefined) {
    return '';
  }
  const match = /^\s*at\s+(?:.*?\()?(.*):(\d+):(\d+)\)?\s*$/.exec(frame);
  if (!match) {
    return `${originPrefix}${frame.trim()}`;
  }
  const [, location = '', line, column] = match;
  const file = location.split(/[?#]/)[0]?.split('/').filter(Boolean).pop() ?? '';
  return `${originPrefix}${file || 'unknown'} Line: ${line}, Column: ${column}`;
}

function callerFrame(): string | undefined {
  // 0: "Error", 1: callerFrame, 2: the origin thunk, 3: write, 4: debugLog, 5: its caller.
  return new Error().stack?.split('\n')[5];
}

function utcClock(now: Date): string {
  return now.toISOString().slice(11, 19);
}

function asJsonText(value: unknown): string {
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

export function debugLog(value: unknown, label = ''): void {
  write(value, label, () => originOf(callerFrame()));
}

/** The origin of the core's lines (the core writes them only where the UI would print). */
export const coreOrigin = `${originPrefix}core`;

/** A line of the core's debug log ({type: "debugLog"} updates), numbered with the UI's own lines. */
export function logCoreLine(value: unknown, label = ''): void {
  write(value, label, () => coreOrigin);
}

function write(value: unknown, label: string, origin: () => string): void {
  if (debugState.productionBuild) {
    return;
  }
  const n = ++logCounter;
  if (window.location.hostname !== 'localhost' && !debugState.debugMode) {
    return;
  }
  print(n, origin(), value, label);
}

function print(n: number, origin: string, value: unknown, label: string): void {
  console.log(`[Log ID: ${n}] - ${origin}\n${label ? `${label}\n` : ''}`, value);
  if (debugState.debugMode) {
    debugConsoleEntries.value.push({
      heading: `[Log ID: ${n}] ${utcClock(new Date())}: ${origin}`,
      label,
      value: asJsonText(value),
    });
  }
}

export function clearDebugConsole(): void {
  debugConsoleEntries.value = [];
}

/** Tests start from a fresh counter. */
export function resetDebugLogForTests(): void {
  logCounter = 0;
  clearDebugConsole();
}
