import { afterEach, describe, expect, it } from 'vitest';
import { coverOtherPages, documentTitle, followShownPages, shownPageHeading } from './pageFocus';

/** Adds pages to the document's router outlet (made on first use). */
function outletWith(...pages: string[]): HTMLElement[] {
  let outlet = document.querySelector('ion-router-outlet');
  if (!outlet) {
    outlet = document.createElement('ion-router-outlet');
    document.body.append(outlet);
  }
  return pages.map((html) => {
    const page = document.createElement('div');
    page.className = 'ion-page';
    page.innerHTML = html;
    outlet!.append(page);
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

  it("focus moves to the shown page's heading unless it already is in the page", async () => {
    const frame = () => new Promise((done) => requestAnimationFrame(done));
    const [login] = outletWith('<h1>Log in</h1><button>Send</button>');
    const stop = followShownPages();
    login!.classList.add('ion-page-invisible');
    await frame();
    login!.classList.remove('ion-page-invisible');
    await frame();
    expect(document.title).toBe('Log in – Corvexa');
    login!.querySelector('button')!.focus();

    // Entering: the new page counts once it is no longer invisible, the one beneath goes inert.
    const [register] = outletWith('<ion-title>Register</ion-title><input />');
    register!.classList.add('ion-page-invisible');
    await frame();
    expect(document.activeElement).toBe(login!.querySelector('button'));
    register!.classList.remove('ion-page-invisible');
    await frame();
    const heading = register!.querySelector('ion-title')!;
    expect(document.activeElement).toBe(heading);
    expect(heading.getAttribute('tabindex')).toBe('-1');
    expect(login!.inert).toBe(true);
    expect(document.title).toBe('Register – Corvexa');

    // Going back: the covering page counts until it is hidden.
    login!.inert = false;
    await frame();
    expect(document.title).toBe('Register – Corvexa');
    register!.classList.add('ion-page-hidden');
    await frame();
    expect(document.title).toBe('Log in – Corvexa');
    expect(register!.inert).toBe(true);
    register!.classList.remove('ion-page-hidden');
    await frame();

    // The same page again (a class changing inside it) moves nothing.
    register!.querySelector('input')!.focus();
    register!.querySelector('input')!.classList.add('has-focus');
    await frame();
    expect(document.activeElement).toBe(register!.querySelector('input'));
    stop();
  });
});
