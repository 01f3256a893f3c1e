// Puts the keyboard focus into a form field (an Ionic input) once it is rendered.
interface FocusableField {
  getInputElement?: () => Promise<HTMLElement>;
  setFocus?: () => Promise<void>;
}

export async function focusField(field: FocusableField | null | undefined): Promise<void> {
  if (!field) {
    return;
  }
  // The inner field exists once the component rendered; asking for it waits for that.
  const inner = await field.getInputElement?.();
  if (inner) {
    inner.focus();
    return;
  }
  await field.setFocus?.();
}
