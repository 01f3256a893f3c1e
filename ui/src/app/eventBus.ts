// The application-wide publish/subscribe object every screen reaches as `eventBus`.
import { inject, type InjectionKey } from 'vue';

type Handler = (payload?: unknown) => void;

export class EventBus {
  readonly events = new Map<string, Handler[]>();

  /** Appends `handler` to the handlers of `name`. */
  $on(name: string, handler: Handler): void {
    const handlers = this.events.get(name) ?? [];
    handlers.push(handler);
    this.events.set(name, handlers);
  }

  /** Calls every handler of `name`, in the order they were added. */
  $emit(name: string, payload?: unknown): void {
    for (const handler of [...(this.events.get(name) ?? [])]) {
      handler(payload);
    }
  }

  /** Drops every handler of `name`. */
  $off(name: string): void {
    this.events.delete(name);
  }
}

export const eventBusKey: InjectionKey<EventBus> = Symbol('eventBus');
export const eventBus = new EventBus();

export function useEventBus(): EventBus {
  return inject(eventBusKey, eventBus);
}
