// Screens mounted by tests have no Ionic router outlet to enter them: this stand-in for
// useScreenLifecycle enters the page when it mounts and destroys it when it unmounts.
//   vi.mock('@/app/useScreenLifecycle', async () => (await import('@/app/screenLifecycle.testing')).enteredOnMount);
import { onBeforeUnmount, onMounted } from 'vue';
import { createScreenLifecycle, type ScreenLifecycle } from './screenLifecycle';

export const enteredOnMount = {
  useScreenLifecycle(): ScreenLifecycle {
    const lifecycle = createScreenLifecycle();
    onMounted(() => lifecycle.enter());
    onBeforeUnmount(() => lifecycle.destroy());
    return lifecycle;
  },
};
