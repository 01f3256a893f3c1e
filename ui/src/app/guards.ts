// The two navigation guards. Decisions are the core's (navigation.before / navigation.after); the
// guards apply them.
import type { RouteLocationNormalized, Router } from 'vue-router';
import { dates } from '@/core/dates';
import { applyNavigationStep } from '@/media/globalAudioPlayer';
import { navigation } from '@/core/navigation';
import { clearDebugConsole, debugLog } from './debugLog';
import { setInterfaceLanguage } from './i18n';
import { replace } from './navigation';
import { postVideoStor } from './videoState';

export async function beforeNavigation(to: RouteLocationNormalized): Promise<void> {
  console.clear();
  postVideoStor.setCurrentFullPathPage(to.fullPath);
  dates.reloadTimeZone().catch((error: unknown) => debugLog(error, 'Time zone reload failed'));
  clearDebugConsole();
  try {
    const { language } = await navigation.before({
      fullPath: to.fullPath,
    });
    if (language) {
      await setInterfaceLanguage(language);
    }
  } catch (error) {
    debugLog(error, 'Navigation guard failed');
  }
}

export async function afterNavigation(to: RouteLocationNormalized): Promise<void> {
  try {
    const { replace: target, audio } = await navigation.after({
      fullPath: to.fullPath,
      path: to.path,
      requiresAuth: to.meta.requiresAuth === true,
    });
    applyNavigationStep(audio);
    if (target) {
      replace(target);
    }
  } catch (error) {
    debugLog(error, 'Navigation guard failed');
  }
}

export function installGuards(router: Router): void {
  router.beforeEach(async (to) => {
    await beforeNavigation(to);
    return true;
  });
  router.afterEach((to) => {
    void afterNavigation(to);
  });
}
