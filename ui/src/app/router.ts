import { createRouter } from '@ionic/vue-router';
import type { RouterHistory } from 'vue-router';
import { routes } from './routes';

export function createAppRouter(history: RouterHistory) {
  return createRouter({ history, routes });
}
