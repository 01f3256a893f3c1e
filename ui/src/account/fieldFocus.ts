// Puts the keyboard focus into a form field (an Ionic input or textarea) once it is rendered.
interface FocusableField {
  setFocus?: () => Promise<void>;
  componentOnReady?: () => Promise<unknown>;
}

export async function focusField(field: FocusableField | null | undefined): Promise<void> {
  if (!field) {
    return;
  }
  await field.componentOnReady?.();
  await field.setFocus?.();
}
