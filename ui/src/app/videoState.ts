// The video playback state shared by the players of a page; the navigation guard records which
// page it belongs to.
import { reactive } from 'vue';

export const postVideoStor = reactive({
  currentPage: '',
});
