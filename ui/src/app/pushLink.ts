// The push link holder: a route path a notification asked for. The core holds it (the splash screen
// waits for it there); setting it navigates there at once unless the splash screen is waiting.
import { ref } from 'vue';
import { navigation } from '@/core/navigation';

/** The last link handed to the holder, until it was followed or cleared. */
export const pnLink = ref<string | null>(null);

export async function setPnLink(path: string): Promise<void> {
  pnLink.value = path;
  await navigation.setPushLink({ link: path });
}

export async function clearPnLink(): Promise<void> {
  pnLink.value = null;
  await navigation.clearPushLink();
}
