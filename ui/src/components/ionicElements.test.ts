import { mount } from '@vue/test-utils';
import { describe, expect, it, vi } from 'vitest';
import { defineComponent, h, nextTick, ref } from 'vue';
import { ionicElements, tagOfComponent } from './ionicElements';

describe('Ionic elements registered by screens', () => {
  it.each([
    ['IonButton', 'ion-button'],
    ['IonItemDivider', 'ion-item-divider'],
    ['IonRefresherContent', 'ion-refresher-content'],
  ])('%s is <%s>', (name, tag) => {
    expect(tagOfComponent(name)).toBe(tag);
  });

  it('defines the element once, when first used, and hands every screen the same component', () => {
    const define = vi.fn();
    const { IonSample } = ionicElements({ IonSample: define });
    expect(define).not.toHaveBeenCalled();
    expect(ionicElements({ IonSample: vi.fn() }).IonSample).toBe(IonSample);
    mount(() => [h(IonSample), h(IonSample)]);
    expect(define).toHaveBeenCalledTimes(1);
  });

  it("passes listeners to the element's own events, attributes through, and keeps the classes the element gave itself", async () => {
    const { IonThing } = ionicElements({ IonThing: () => {} });
    const onIonInput = vi.fn();
    const onClick = vi.fn();
    const active = ref(true);
    const wrapper = mount(
      defineComponent({
        setup: () => () => h(IonThing, { class: ['mine', { active: active.value }], 'data-testid': 'thing', onIonInput, onClick }, () => 'text'),
      }),
    );
    const element = wrapper.get('[data-testid="thing"]').element;
    expect(element.tagName).toBe('ION-THING');
    expect(element.textContent).toBe('text');

    element.dispatchEvent(new CustomEvent('ionInput', { detail: { value: 'a' } }));
    element.dispatchEvent(new MouseEvent('click'));
    expect(onIonInput).toHaveBeenCalledTimes(1);
    expect(onClick).toHaveBeenCalledTimes(1);

    element.classList.add('hydrated', 'md');
    active.value = false;
    await nextTick();
    expect([...element.classList].sort()).toEqual(['hydrated', 'md', 'mine']);
  });
});
