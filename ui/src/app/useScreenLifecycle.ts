// Binds a screen's lifecycle (screenLifecycle.ts) to its Ionic page: entered on the page's
// ionViewWillEnter, left on ionViewWillLeave, destroyed before the component unmounts. Call it
// once in the screen's setup.
import { onIonViewWillEnter, onIonViewWillLeave } from '@ionic/vue';
import { onBeforeUnmount } from 'vue';
import { createScreenLifecycle, type ScreenLifecycle } from './screenLifecycle';

export function useScreenLifecycle(): ScreenLifecycle {
  const lifecycle = createScreenLifecycle();
  onIonViewWillEnter(() => {
    lifecycle.enter();
  });
  onIonViewWillLeave(() => lifecycle.leave());
  onBeforeUnmount(() => lifecycle.destroy());
  return lifecycle;
}
