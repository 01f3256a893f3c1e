// Ionic's elements as Vue components, registered by the screen (or shared component) that uses them.
//
// Importing an element's component from '@ionic/vue' puts that element's code into the main chunk,
// whichever screen uses it (the package is one module, so it lives in one chunk). Instead a screen
// imports each element's define function from '@ionic/core/components/<tag>.js' and gets its
// component here, so the element's code loads with the screen's own chunk:
//
//   import { defineCustomElement as defineIonButton } from '@ionic/core/components/ion-button.js';
//   const { IonButton } = ionicElements({ IonButton: defineIonButton });
//
// Name the define functions `defineIon...`: a template resolves <ion-button> to a binding named
// `ionButton` before `IonButton`, and would render the define function as a component.
//
// The element is defined when a component of it is first set up. Listeners written in the
// template (`@ion-input`, `@did-dismiss`) reach the element's own events (`ionInput`,
// `didDismiss`); classes the element gives itself survive Vue's class updates. IonApp, IonPage
// and IonRouterOutlet, which the shell needs, still come from '@ionic/vue', as do its overlay
// containers (IonModal).
import { defineComponent, h, ref, type Component, type Ref } from 'vue';

type DefineElement = () => void;

const components = new Map<string, Component>();

/** 'IonItemDivider' → 'ion-item-divider'. */
export function tagOfComponent(name: string): string {
  return name.replace(/([a-z0-9])([A-Z])/g, '$1-$2').toLowerCase();
}

/** Vue turns `onIonInput` into a listener for "ion-input"; the element fires "ionInput". */
export function elementListeners(attrs: Record<string, unknown>): Record<string, unknown> {
  const props: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(attrs)) {
    if (/^on[A-Z]/.test(key) && !/(Once|Passive|Capture)$/.test(key)) {
      props[`on:${key.charAt(2).toLowerCase()}${key.slice(3)}`] = value;
    } else {
      props[key] = value;
    }
  }
  return props;
}

/**
 * The classes to render: Vue's own (`wanted`) plus those the element added itself (its mode,
 * `hydrated`, state classes), which a plain class update would wipe. `previous` holds the
 * classes Vue gave last time, so one it no longer gives comes off.
 */
export function keptClasses(element: Element | undefined, previous: Set<string>, wanted: unknown): string[] {
  const next = new Set(
    String(wanted ?? '')
      .split(/\s+/)
      .filter((name) => name !== ''),
  );
  const own = element ? [...element.classList].filter((name) => !previous.has(name) && !next.has(name)) : [];
  previous.clear();
  next.forEach((name) => previous.add(name));
  return [...next, ...own];
}

function elementComponent(tag: string, define: DefineElement): Component {
  let defined = false;
  return defineComponent({
    name: tag,
    inheritAttrs: false,
    setup(_props, { attrs, slots }) {
      if (!defined) {
        define();
        defined = true;
      }
      const element: Ref<Element | undefined> = ref();
      const previous = new Set<string>();
      return () => {
        const { class: wanted, ...rest } = attrs;
        return h(tag, { ...elementListeners(rest), ref: element, class: keptClasses(element.value, previous, wanted) }, slots.default?.());
      };
    },
  });
}

/** The components of the given elements, by component name (`IonButton` → `<ion-button>`). */
export function ionicElements<Names extends string>(defines: Record<Names, DefineElement>): Record<Names, Component> {
  const made = {} as Record<Names, Component>;
  for (const name of Object.keys(defines) as Names[]) {
    const tag = tagOfComponent(name);
    let component = components.get(tag);
    if (!component) {
      component = elementComponent(tag, defines[name]);
      components.set(tag, component);
    }
    made[name] = component;
  }
  return made;
}
