// The scene's easing: t is not clamped.
export const lerp = (a: number, b: number, t: number) => a + (b - a) * t;
