// The push service's plug-in point in the start sequence.
import type { App } from 'vue';

export function installPushService(_app: App): void {}
