// The values Ionic's form elements report in their events.
export function inputText(event: Event): string {
  return String((event as CustomEvent<{ value?: string | null }>).detail.value ?? '');
}

export function checked(event: Event): boolean {
  return (event as CustomEvent<{ checked: boolean }>).detail.checked;
}
