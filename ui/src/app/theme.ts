// The colour theme: "auto" follows the system scheme live, "dark" and "light" force it. The dark
// palette is switched on the page's root element.
export type Theme = 'auto' | 'dark' | 'light';

const darkClass = 'ion-palette-dark';
let current: Theme = 'auto';
let systemScheme: MediaQueryList | undefined;

function systemPrefersDark(): boolean {
  return systemScheme?.matches ?? false;
}

function render(): void {
  const dark = current === 'dark' || (current === 'auto' && systemPrefersDark());
  document.documentElement.classList.toggle(darkClass, dark);
}

/** Starts following the system scheme (once); changes matter only while the theme is "auto". */
export function followSystemScheme(): void {
  if (systemScheme || typeof window.matchMedia !== 'function') {
    return;
  }
  systemScheme = window.matchMedia('(prefers-color-scheme: dark)');
  systemScheme.addEventListener('change', () => {
    if (current === 'auto') {
      render();
    }
  });
}

export function applyTheme(theme: string): void {
  current = theme === 'dark' || theme === 'light' ? theme : 'auto';
  render();
}

export function currentTheme(): Theme {
  return current;
}
