// The lifecycle every screen follows. Ionic keeps a page mounted while another page is pushed over
// it, so what a screen runs (polls, channels, timers, update listeners, requests) is started when
// the page is entered and stopped when it is left; destroying the page stops everything for good.
// This module holds the rule without Vue or Ionic; useScreenLifecycle.ts binds it to a page.
import { core, type CoreUpdates, type UpdateType } from '@/core';
import { debugLog } from './debugLog';

/** What a piece of work started on entering gives back: how to stop it on leaving (or nothing). */
export type Stop = () => void;
export type Starter = (signal: AbortSignal) => Stop | void;

/** The screen's cancellation signal, as the state modules of screens take it. */
export interface ScreenSignal {
  /** Aborted when the page is left or destroyed; entering again gives a fresh one. */
  readonly signal: AbortSignal;
}

export interface ScreenLifecycle extends ScreenSignal {
  /** Whether the page is entered (shown as the current page). */
  readonly entered: boolean;
  /** Whether the page is destroyed (nothing starts any more). */
  readonly destroyed: boolean;
  /** Runs `start` on every entering (at once when the page is entered now); its stop runs on leaving. */
  whileEntered(start: Starter): void;
  /** Runs `task` every `milliseconds` while the page is entered (not at once on entering). */
  poll(milliseconds: number, task: (signal: AbortSignal) => unknown): void;
  /**
   * Listens to the core's updates of `type` while the page is entered. A screen that needs a
   * realtime channel asks its area's open method in `whileEntered`, with the signal: the area
   * consumes the frames in the core and publishes typed updates, which the screen listens to here.
   */
  listen<K extends UpdateType>(type: K, handler: (update: CoreUpdates[K]) => void): void;
}

export interface ScreenLifecycleControl extends ScreenLifecycle {
  enter(): void;
  leave(): void;
  destroy(): void;
}

/** The lifecycle of one page; the page (or a test) calls enter, leave and destroy. */
export function createScreenLifecycle(): ScreenLifecycleControl {
  const starters: Starter[] = [];
  let running: Stop[] = [];
  let visit = new AbortController();
  let entered = false;
  let destroyed = false;

  const run = (start: Starter) => {
    try {
      const stop = start(visit.signal);
      if (stop) {
        running.push(stop);
      }
    } catch (error) {
      debugLog(error, 'A screen could not start its work');
    }
  };

  const stopAll = () => {
    const stops = running;
    running = [];
    visit.abort();
    for (const stop of stops.reverse()) {
      try {
        stop();
      } catch (error) {
        debugLog(error, 'A screen could not stop its work');
      }
    }
  };

  const lifecycle: ScreenLifecycleControl = {
    get signal() {
      return visit.signal;
    },
    get entered() {
      return entered;
    },
    get destroyed() {
      return destroyed;
    },
    whileEntered(start) {
      if (destroyed) {
        return;
      }
      starters.push(start);
      if (entered) {
        run(start);
      }
    },
    poll(milliseconds, task) {
      lifecycle.whileEntered((signal) => {
        const timer = setInterval(() => {
          if (!signal.aborted) {
            void Promise.resolve()
              .then(() => task(signal))
              .catch((error: unknown) => debugLog(error, 'A screen poll failed'));
          }
        }, milliseconds);
        return () => clearInterval(timer);
      });
    },
    listen(type, handler) {
      lifecycle.whileEntered(() => core.on(type, handler));
    },
    enter() {
      if (entered || destroyed) {
        return;
      }
      entered = true;
      if (visit.signal.aborted) {
        visit = new AbortController();
      }
      for (const start of [...starters]) {
        run(start);
      }
    },
    leave() {
      if (!entered) {
        return;
      }
      entered = false;
      stopAll();
    },
    destroy() {
      if (destroyed) {
        return;
      }
      entered = false;
      destroyed = true;
      stopAll();
      starters.length = 0;
    },
  };
  return lifecycle;
}
