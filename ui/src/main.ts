import { IonicVue } from '@ionic/vue';
import { createWebHistory } from '@ionic/vue-router';
import { createApp } from 'vue';

import '@ionic/vue/css/core.css';
import '@ionic/vue/css/normalize.css';
import '@ionic/vue/css/structure.css';
import '@ionic/vue/css/typography.css';
import '@ionic/vue/css/padding.css';
import '@ionic/vue/css/palettes/dark.class.css';
import './app/accessibility.css';

import App from './app/App.vue';
import { startCore } from './app/coreInfo';
import { debugState, logCoreLine } from './app/debugLog';
import { eventBus, eventBusKey } from './app/eventBus';
import { installGuards } from './app/guards';
import { i18n, translate } from './app/i18n';
import { installPushService } from './app/pushService';
import { createAppRouter } from './app/router';
import { followSettingChanges } from './settings/applySetting';
import { onDebugLog, settings } from './core/app';

async function start(): Promise<void> {
  // The core's debug lines join the UI's debug log, in the order the core wrote them.
  onDebugLog((line) => logCoreLine(line.value, line.label));
  // A changed setting (theme, language, the bottom menu's entries, …) applies to what is shown.
  followSettingChanges();
  // 1. The core opens the store (and its encryption) before it answers anything.
  const info = await startCore();
  debugState.productionBuild = info.productionBuild;
  // 2. The debug flag.
  const { value: debugMode } = await settings.get({
    key: 'stored_settings_enableDebugMode',
  });
  debugState.debugMode = !!debugMode;
  // 3. The application: router, catalogues, push service, eventBus; mounted into #app.
  document.title = translate('app.productName');
  const router = createAppRouter(createWebHistory('/'));
  installGuards(router);
  const app = createApp(App).use(IonicVue).use(router).use(i18n);
  installPushService(app);
  app.provide(eventBusKey, eventBus);
  app.config.globalProperties.eventBus = eventBus;
  await router.isReady();
  app.mount('#app');
}

start().catch((error: unknown) => {
  console.error('App init error (possible initStorage or mountApp failure):', error);
});
