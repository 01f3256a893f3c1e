import { IonicVue } from '@ionic/vue';
import { createWebHistory } from '@ionic/vue-router';
import { createApp } from 'vue';

import '@ionic/vue/css/core.css';
import '@ionic/vue/css/normalize.css';
import '@ionic/vue/css/structure.css';
import '@ionic/vue/css/typography.css';

import App from './app/App.vue';
import { startCore } from './app/coreInfo';
import { createAppI18n } from './app/i18n';
import { createAppRouter } from './app/router';

const i18n = createAppI18n();
const router = createAppRouter(createWebHistory('/'));
document.title = i18n.global.t('app.productName');

const app = createApp(App).use(IonicVue).use(router).use(i18n);
router.isReady().then(() => app.mount('#app'));
startCore().catch((error: unknown) => console.error('The core did not answer app.start:', error));
