// What a keyboard or screen-reader user meets when a page is shown: the pages the router outlet
// keeps mounted beneath it are inert (out of the tab order and the accessibility tree), focus
// moves to the shown page's heading, and the document title names the screen.
import { translate } from './i18n';

/** The page's main heading: its own h1 (the toolbar's or the content's), else its toolbar title. */
export function pageHeading(page: Element): HTMLElement | null {
  return page.querySelector<HTMLElement>('h1') ?? page.querySelector<HTMLElement>('ion-title');
}

/** "<screen> – <product>", or the product alone when the screen has no heading. */
export function documentTitle(screen: string | null | undefined, product = translate('app.productName')): string {
  const name = screen?.replace(/\s+/g, ' ').trim();
  return name ? `${name} – ${product}` : product;
}

/** Makes every other page of the page's outlet inert, and the page itself not. */
export function coverOtherPages(page: HTMLElement): void {
  const outlet = page.parentElement;
  if (!outlet) {
    return;
  }
  for (const sibling of Array.from(outlet.children)) {
    if (sibling instanceof HTMLElement && sibling.classList.contains('ion-page')) {
      sibling.inert = sibling !== page;
    }
  }
}

/** Moves focus to the element without scrolling; a heading becomes focusable for it. */
export function focusWithoutScroll(element: HTMLElement): void {
  if (!element.hasAttribute('tabindex') && !element.matches('a[href], button, input, select, textarea')) {
    element.setAttribute('tabindex', '-1');
  }
  element.focus({ preventScroll: true });
}

/** The page is now the one shown: cover the others, name it, and put focus on its heading. */
export function pageShown(page: HTMLElement): void {
  coverOtherPages(page);
  const heading = pageHeading(page);
  document.title = documentTitle(heading?.textContent);
  // Focus stays where it is when it already is in the page (a field the person is typing into).
  if (heading && !page.contains(document.activeElement)) {
    focusWithoutScroll(heading);
  }
}

/**
 * The page of the outlet that is shown: the last one in the outlet that is visible. A page being
 * entered comes after the others (it is pushed), or, going back, becomes the last visible one
 * once the page it covered is hidden.
 */
export function shownPage(outlet: Element): HTMLElement | null {
  const visible = Array.from(outlet.children).filter(
    (child): child is HTMLElement =>
      child instanceof HTMLElement &&
      child.classList.contains('ion-page') &&
      !child.classList.contains('ion-page-hidden') &&
      !child.classList.contains('ion-page-invisible'),
  );
  return visible.at(-1) ?? null;
}

/** Follows the page the router outlet shows; changes are looked at once per frame. */
export function followShownPages(root: Document = document): () => void {
  let shown: HTMLElement | null = null;
  let frame = 0;
  const look = () => {
    frame = 0;
    const outlet = root.querySelector('ion-router-outlet');
    const page = outlet ? shownPage(outlet) : null;
    if (page && page !== shown) {
      shown = page;
      pageShown(page);
    }
  };
  const observer = new MutationObserver(() => {
    frame ||= requestAnimationFrame(look);
  });
  observer.observe(root.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['class'] });
  return () => {
    observer.disconnect();
    cancelAnimationFrame(frame);
  };
}

/** The heading of the page shown now (not one of the inert pages beneath it). */
export function shownPageHeading(root: Document = document): HTMLElement | null {
  const pages = Array.from(root.querySelectorAll<HTMLElement>('ion-router-outlet > .ion-page:not(.ion-page-hidden)'));
  const shown = pages.filter((page) => !page.inert).at(-1);
  return shown ? pageHeading(shown) : null;
}
