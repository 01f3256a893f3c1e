import { afterEach, describe, expect, it } from 'vitest';
import { coverOtherPages, documentTitle, followShownPages, shownPageHeading } from './pageFocus';

function outletWith(...pages: string[]): HTMLElement[] {
  const outlet = document.createElement('ion-router-outlet');
  document.body.append(outlet);
  return pages.map((html) => {
    const page = document.createElement('div');
    page.className = 'ion-page';
    page.innerHTML = html;
    outlet.append(page);
    return page;
  });
}

describe('shown pages', () => {
  afterEach(() => {
    document.body.innerHTML = '';
  });

  it.each([
    ['Log in', 'Log in – Corvexa'],
    ['  Key Backup\n   Management ', 'Key Backup Management – Corvexa'],
    ['', 'Corvexa'],
    [null, 'Corvexa'],
  ])('names the document after the screen %j', (screen, title) => {
    expect(documentTitle(screen, 'Corvexa')).toBe(title);
  });

  it('makes the pages beneath the shown one inert, and the shown one not', () => {
    const [welcome, did, notifications] = outletWith('<h1>Hi</h1>', '<h1>DID</h1>', '<h1>Notifications</h1>');
    coverOtherPages(notifications!);
    expect([welcome!.inert, did!.inert, notifications!.inert]).toEqual([true, true, false]);
    coverOtherPages(did!);
    expect([welcome!.inert, did!.inert, notifications!.inert]).toEqual([true, false, true]);
    expect(shownPageHeading()?.textContent).toBe('DID');
  });

  it('on entering a page, focus moves to its heading unless it already is in the page', () => {
    const stop = followShownPages();
    const [login, register] = outletWith('<h1>Log in</h1><button>Send</button>', '<ion-title>Register</ion-title><input />');
    login!.querySelector('button')!.focus();
    register!.dispatchEvent(new CustomEvent('ionViewDidEnter'));
    const heading = register!.querySelector('ion-title')!;
    expect(document.activeElement).toBe(heading);
    expect(heading.getAttribute('tabindex')).toBe('-1');
    expect(login!.inert).toBe(true);
    expect(document.title).toBe('Register – Corvexa');

    register!.querySelector('input')!.focus();
    register!.dispatchEvent(new CustomEvent('ionViewDidEnter'));
    expect(document.activeElement).toBe(register!.querySelector('input'));
    stop();
  });
});
